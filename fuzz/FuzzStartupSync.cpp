// The blocking start-up downloads against a server on a loopback port: the
// version check, the reference files, the block index and block files, each
// market's code table and short codes, and the finance records, in the order
// the login runs them, over one connection. Input: [steps] then packets in
// FuzzPeer.h's form, all sent at once; a step whose reply has run out fails
// as on a dropped connection. Step bits: 0 version check, 1 reference files
// and blocks, 2 code tables, 3 finance records (none set: all).
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzInstall.h"
#include "FuzzPeer.h"
#include "market/TDataIO.h"
#include "net/StartupSync.h"

namespace {

struct Environment : fuzzing::InstallEnvironment {
  void reset() {
    // The downloads of the last input (reference files, blocks) go first.
    std::filesystem::remove_all(tree.path("cfg"));
    std::filesystem::create_directories(tree.path("cfg"));
    fuzzing::ResetMarkets(tree);
    fixtures::WriteText(tree.path("bin/version.txt"), "100\r\n");
    driver.Shell().Clear();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Environment env;
  if (size < 1) return 0;
  env.reset();
  if (TDataIO::InitMarkets(true, 0) != 1) return 0;
  const std::uint8_t steps = (data[0] & 0x0F) != 0 ? data[0] : 0x0F;
  std::size_t at = 1;
  fuzzing::Peer peer({fuzzing::Packets(data, size, at, 256)});
  TNormalClnt client(env.frame.Handle(), env.dispatch);
  client.SetBlockingTimeoutMs(2000);
  if (!client.Create() || !client.Connect("127.0.0.1", peer.Port())) return 0;
  StartupSync sync(client, env.frame.Handle());
  if ((steps & 1) != 0) sync.CheckClientVersion(env.frame.Handle());
  if ((steps & 2) != 0) sync.UpdateConfigFiles(env.frame.Handle());
  for (int market = 0; market < 2; ++market) {
    if ((steps & 4) != 0) {
      const int count = sync.DownloadNameTableCount(market);
      const TMarketData* m = TDataIO::Market(market);
      if (m != nullptr && (count > m->Capacity() || m->Count() > m->Capacity())) __builtin_trap();
    }
    if ((steps & 8) != 0) sync.DownloadFinanceRecords(market);
  }
  client.Close();
  env.Settle();
  return 0;
}

// Several targets lay out an install tree and make its bin/ the working
// folder on their first input. Paths on the command line (the corpus
// folders, -artifact_prefix=, -exact_artifact_path=) are therefore made
// absolute before any input runs: libFuzzer reads its arguments only after
// this hook, and the plain driver calls it first too. A relative corpus
// folder then keeps the inputs libFuzzer adds, and crash inputs land where
// they were asked for (by default the folder the run started in).
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string Absolute(const std::string& path) {
  if (path.empty()) return path;
  std::error_code ec;
  std::string out = std::filesystem::absolute(path, ec).string();
  if (ec) return path;
  // A prefix naming a folder keeps its trailing separator (libFuzzer appends the file name).
  if (path.back() == '/' && (out.empty() || out.back() != '/')) out += '/';
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static std::vector<std::string> kept;
  static std::vector<char*> args;
  kept.clear();
  bool artifactsPlaced = false;
  for (int i = 0; i < *argc; ++i) {
    std::string a = (*argv)[i];
    if (i > 0 && !a.empty() && a[0] != '-') {
      a = Absolute(a);
    } else {
      for (const char* flag : {"-artifact_prefix=", "-exact_artifact_path="}) {
        const std::size_t n = std::strlen(flag);
        if (a.compare(0, n, flag) != 0) continue;
        a = flag + Absolute(a.substr(n));
        artifactsPlaced = true;
      }
    }
    kept.push_back(std::move(a));
  }
  // Without a place for them, crash inputs go to the folder the run started
  // in, not into a target's temporary tree that goes at exit.
  if (!artifactsPlaced) kept.push_back("-artifact_prefix=" + Absolute("./"));
  args.clear();
  for (std::string& a : kept) args.push_back(a.data());
  args.push_back(nullptr);
  *argc = static_cast<int>(kept.size());  // the added artifact place counts, or libFuzzer never reads it
  *argv = args.data();
  return 0;
}

/*
 * Feeds argument lists to CommandLine::parse and checks the outcome, the options filled in and the
 * error text. No server is started. parse also reads the files named by --accounts and --faults,
 * so those cases need real files in a temporary directory. Error checks look for a fragment inside
 * the message, which leaves the rest of the wording free to change. The last test ties the help
 * text to the fault names a script can use.
 */
#include "quoteserver/CommandLine.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace quoteserver::test {
namespace {

using Outcome = CommandLine::Outcome;

// An empty argument list has to give a runnable set of options, so each value checked here is what
// a plain start uses.
TEST(CommandLineTest, DefaultsMatchTheTerminalsServerList) {
  const CommandLine c = CommandLine::parse({});
  ASSERT_EQ(c.outcome, Outcome::Run);
  EXPECT_EQ(c.options.addressPort, 13130);
  EXPECT_EQ(c.options.infoPort, 13152);
  EXPECT_EQ(c.options.realtimePort, 13153);
  EXPECT_EQ(c.options.bindAddress, "127.0.0.1");
}

TEST(CommandLineTest, GoodValuesAreTaken) {
  const CommandLine c = CommandLine::parse(
      {"--info-port",      "65535", "--address-port", "0",         "--seed", "42", "--bind",  "127.0.0.2",
       "--max-body",       "270",   "--instruments",  "5000",      "--rate", "30", "--clock", "1797206400",
       "--account-prefix", "kx",    "--compress",     "--data-mb", "512",   "--empty-headlines", "--bare-news-text"});
  ASSERT_EQ(c.outcome, Outcome::Run) << c.error;
  // 65535 is the largest port number, and 0 is accepted too; the refusal table below covers 70000
  // and -1.
  EXPECT_EQ(c.options.infoPort, 65535);
  EXPECT_EQ(c.options.addressPort, 0);
  EXPECT_EQ(c.options.seed, 42u);
  EXPECT_EQ(c.options.bindAddress, "127.0.0.2");
  EXPECT_EQ(c.options.maxBody, 270u);
  EXPECT_EQ(c.options.futuresInstruments, 5000);
  EXPECT_EQ(c.options.ticksPerMinute, 30);
  // The option is given in seconds and stored in milliseconds: 1797206400 becomes 1797206400000.
  EXPECT_EQ(c.options.simulatedStartMs, 1797206400000LL);
  EXPECT_EQ(c.options.accountPrefix, "kx");
  EXPECT_TRUE(c.options.compressInfo);
  // Megabytes are turned into bytes by the shift: 512 << 20 is 536870912.
  EXPECT_EQ(c.options.instrumentDataBytes, std::size_t{512} << 20);
  EXPECT_TRUE(c.options.emptyHeadlineList);
  EXPECT_TRUE(c.options.bareNewsTextHead);
}

// Each bad option stops the start with one line naming it.
TEST(CommandLineTest, BadOptionsAreRefusedWithOneLine) {
  // says is a piece of the expected message; several rows stop before the offending value and
  // check just the option name.
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // Numbers must use up the whole argument, so 12x and 1e4 are refused rather than read as 12 and
  // 1. An empty value is a bad value, while an option at the end of the list has a missing one.
  // --colour is reported as unknown with or without a value after it, so the name is judged before
  // a value is asked for.
  const Case cases[] = {
      {{"--info-port", "70000"}, "bad value for --info-port: 70000"},
      {{"--realtime-port", "-1"}, "bad value for --realtime-port: -1"},
      {{"--address-port", "13150x"}, "bad value for --address-port"},
      {{"--seed", "12x"}, "bad value for --seed: 12x"},
      {{"--seed", ""}, "bad value for --seed"},
      {{"--bind", "local host"}, "bad value for --bind"},
      {{"--bind", "127.0.0.256"}, "bad value for --bind"},
      {{"--colour", "red"}, "unknown option --colour"},
      {{"--colour"}, "unknown option --colour"},
      {{"--seed"}, "missing value for --seed"},
      {{"--max-body", "100"}, "bad value for --max-body: 100"},
      {{"--max-body", "8193"}, "bad value for --max-body"},
      {{"--rate", "0"}, "bad value for --rate"},
      {{"--push-ms", "0"}, "bad value for --push-ms"},
      {{"--clock", "yesterday"}, "bad value for --clock"},
      {{"--instruments", "1e4"}, "bad value for --instruments"},
      {{"--data-mb", "8"}, "bad value for --data-mb"},
      {{"--push-compress", "gzip"}, "bad value for --push-compress"},
      {{"--account-prefix", "toolong"}, "bad value for --account-prefix"},
  };
  for (const Case& c : cases) {
    const CommandLine line = CommandLine::parse(c.args);
    EXPECT_EQ(line.outcome, Outcome::Refused) << c.says;
    EXPECT_NE(line.error.find(c.says), std::string::npos) << line.error;
    EXPECT_EQ(line.error.find('\n'), std::string::npos) << line.error;
  }
}

TEST(CommandLineTest, AccountsAndFaultFilesAreCheckedAtStart) {
  // mkdtemp replaces the XXXXXX in place, so it needs the string's own buffer, and dir holds the
  // real path afterwards.
  std::string dir = (std::filesystem::temp_directory_path() / "kalo-qs-XXXXXX").string();
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
  // The temporary stream is closed at the end of its statement, so the text is on disk before the
  // path is returned and parse can read it.
  auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir + "/" + name, std::ios::binary) << text;
    return dir + "/" + name;
  };
  struct Case {
    std::string option, path;
    const char* says;
  };
  // Building the table writes the files, before the first parse. 20991301 fails on month 13. In
  // the row with demo twice the passwords differ, which shows that the name alone makes a
  // duplicate, and the error points at the second line.
  const Case cases[] = {
      {"--accounts", dir, "not a file"},
      {"--accounts", dir + "/missing", "not a file"},
      {"--accounts", write("empty", ""), "no accounts"},
      {"--accounts", write("comments", "# nobody yet\n"), "no accounts"},
      {"--accounts", write("month", "demo demo 20991301 all all\n"), "line 1: bad expiry date"},
      {"--accounts", write("junk", "demo demo 2099123x all all\n"), "line 1: bad expiry date"},
      {"--accounts", write("twice", "demo demo 20991231 all all\ndemo other 20991231 all all\n"),
       "line 2: account listed twice"},
      {"--faults", dir, "not a file"},
      {"--faults", write("faults", "drop-reply at=0\n"), "line 1"},
  };
  for (const Case& c : cases) {
    const CommandLine line = CommandLine::parse({c.option, c.path});
    EXPECT_EQ(line.outcome, Outcome::Refused) << c.path;
    EXPECT_NE(line.error.find(c.says), std::string::npos) << line.error;
  }
  // 2028 is a leap year, so 20280229 is a real date and must pass the same check that refuses
  // month 13.
  const CommandLine good =
      CommandLine::parse({"--accounts", write("good", "demo demo 20991231 all all\nlite pw 20280229 0 none\n")});
  ASSERT_EQ(good.outcome, Outcome::Run) << good.error;
  EXPECT_EQ(good.options.accounts.size(), 2u);
  std::filesystem::remove_all(dir);
}

TEST(CommandLineTest, HelpListsTheFaultScript) {
  // Help wins although a valid option comes before it.
  EXPECT_EQ(CommandLine::parse({"--seed", "1", "--help"}).outcome, Outcome::Help);
  const std::string usage = CommandLine::usage();
  // A kick naming another session leaves the connection up, as the help says.
  EXPECT_NE(usage.find("and the connection stays up"), std::string::npos);
  // These strings are matched letter for letter, so rewording a fault's entry in the usage text
  // means changing it here as well.
  for (const char* fault :
       {"refuse-login", "close-after N", "drop-reply", "wrong-type", "swap-replies", "oversize-body", "ragged-push",
        "empty-reply", "mixed-compression", "kick [N]", "port=address|info|realtime", "conn=K", "at=P"})
    EXPECT_NE(usage.find(fault), std::string::npos) << fault;
}

}  // namespace
}  // namespace quoteserver::test

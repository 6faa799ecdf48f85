// Checks the argument hook every target links (AbsolutePaths.cpp): relative
// corpus folders and artifact places come back absolute, and the artifact
// place it adds when none was given is counted in argc, which libFuzzer
// reads the arguments by. Exits non-zero on the first difference.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

int failures = 0;

void Expect(bool ok, const std::string& what) {
  if (ok) return;
  std::fprintf(stderr, "FAILED: %s\n", what.c_str());
  ++failures;
}

std::vector<std::string> Run(std::vector<std::string> given) {
  std::vector<char*> args;
  for (std::string& a : given) args.push_back(a.data());
  args.push_back(nullptr);
  int argc = static_cast<int>(given.size());
  char** argv = args.data();
  LLVMFuzzerInitialize(&argc, &argv);
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace

int main() {
  const std::string here = std::filesystem::current_path().string();

  // No artifact place given: the folder the run started in is added, and counted.
  auto out = Run({"target", "corpus/ini", "-max_total_time=5"});
  Expect(out.size() == 4, "the added artifact place is counted in argc");
  Expect(out.size() > 1 && out[1] == here + "/corpus/ini", "a relative corpus folder is made absolute");
  Expect(out.size() > 2 && out[2] == "-max_total_time=5", "other flags are kept as they are");
  const std::string flag = "-artifact_prefix=";
  Expect(out.size() > 3 && out[3].rfind(flag, 0) == 0 &&
             std::filesystem::path(out[3].substr(flag.size())).lexically_normal() == here + "/",
         "crash inputs go where the run started");

  // An artifact place given: made absolute, with its trailing separator, and nothing added.
  out = Run({"target", "-artifact_prefix=found/", "/tmp/abs"});
  Expect(out.size() == 3, "no second artifact place");
  Expect(out.size() > 1 && out[1] == "-artifact_prefix=" + here + "/found/", "a relative prefix is made absolute");
  Expect(out.size() > 2 && out[2] == "/tmp/abs", "an absolute folder stays as it is");

  out = Run({"target", "-exact_artifact_path=crash.bin"});
  Expect(out.size() == 2 && out[1] == "-exact_artifact_path=" + here + "/crash.bin", "an exact artifact path too");
  return failures == 0 ? 0 : 1;
}

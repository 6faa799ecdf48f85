// Numbers are read and written in the C notation under an environment whose
// locale writes a decimal comma. No such locale is installed here: the test
// builds one with the system's locale compiler (skipped only when it cannot).
#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <locale.h>
#include <string>

#include "controls/PlainNumbers.h"
#include "platform/qt/QtApplication.h"

namespace {

namespace fs = std::filesystem;

// The name of a locale whose decimal point is a comma, compiled into a
// temporary folder that LOCPATH names; empty when none can be made.
std::string CommaLocale() {
  static const std::string name = [] {
    const fs::path folder = fs::temp_directory_path() / ("kalo-comma-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "comma.src") << "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\n"
                                           "grouping 3;3\nEND LC_NUMERIC\n";
    const std::string command = "localedef -c -i '" + (folder / "comma.src").string() + "' -f UTF-8 '" +
                                (folder / "comma.UTF-8").string() + "' >/dev/null 2>&1";
    (void)std::system(command.c_str());  // warns (and fails) for the categories it leaves out
    ::setenv("LOCPATH", folder.c_str(), 1);
    locale_t probe = ::newlocale(LC_NUMERIC_MASK, "comma.UTF-8", nullptr);
    if (probe == nullptr) return std::string();
    ::freelocale(probe);
    return std::string("comma.UTF-8");
  }();
  return name;
}

std::string Printed(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

// The fields' reader is the C notation's even on a thread that uses the
// comma locale.
TEST(NumberNotation, AFieldsDecimalIsReadTheSameUnderACommaLocale) {
  const std::string comma = CommaLocale();
  if (comma.empty()) GTEST_SKIP() << "no locale compiler to build a comma locale with";
  locale_t local = ::newlocale(LC_NUMERIC_MASK, comma.c_str(), nullptr);
  ASSERT_NE(local, nullptr);
  const locale_t before = ::uselocale(local);
  ASSERT_EQ(Printed(3650.5), "3650,50") << "the locale writes a comma";
  double v = 0;
  const bool read = controls::ParsePlainDecimal("3650.5", &v);
  double negative = 0;
  const bool readNegative = controls::ParsePlainDecimal("-0.25", &negative);
  double comma1 = 0;
  const bool readComma = controls::ParsePlainDecimal("3650,5", &comma1);
  ::uselocale(before);
  ::freelocale(local);
  EXPECT_TRUE(read);
  EXPECT_EQ(v, 3650.5);
  EXPECT_TRUE(readNegative);
  EXPECT_EQ(negative, -0.25);
  EXPECT_FALSE(readComma);
}

// The environment names the comma locale for numbers, and the application
// object takes the C library's locale from the environment: once the
// program's start has made it, numbers are still read and written in the C
// notation. Run in a fresh copy of this test program, whose start is that.
TEST(NumberNotation, TheProgramsStartKeepsTheCNotationWhateverTheEnvironment) {
  if (std::getenv("KALO_NOTATION_CHILD") != nullptr) {
    platform::EnsureQtApplication();
    EXPECT_EQ(Printed(3650.5), "3650.50");
    EXPECT_EQ(std::strtod("3650.5", nullptr), 3650.5);
    double scanned = 0;
    EXPECT_EQ(std::sscanf("|3650.5|", "|%lf|", &scanned), 1);
    EXPECT_EQ(scanned, 3650.5);
    return;
  }
  const std::string comma = CommaLocale();
  if (comma.empty()) GTEST_SKIP() << "no locale compiler to build a comma locale with";
  const std::string command = "env -u LC_ALL LC_NUMERIC=" + comma +
                              " KALO_NOTATION_CHILD=1 /proc/" + std::to_string(::getpid()) +
                              "/exe --gtest_filter=NumberNotation.TheProgramsStart* >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << "numbers took the environment's comma";
}

}  // namespace

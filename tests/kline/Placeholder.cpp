/*
 * Holds one empty test, which passes once the program builds and starts.
 */
#include <gtest/gtest.h>
TEST(KLinePlaceholder, Builds) {}

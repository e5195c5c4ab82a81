// Tests of library loading: built-in libraries by name, shared objects through dlopen.
#include "platform/library.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// AnswerOne and AnswerTwo return different numbers so that a test can tell which resolver a module
// reached: 1 for ResolveOne, 2 for ResolveTwo.
int AnswerOne() {
  return 1;
}
int AnswerTwo() {
  return 2;
}

// The export name is compared exactly, while library names are folded for case; any name but
// "Answer" gives null, which GetProcAddress turns into ERROR_PROC_NOT_FOUND.
FARPROC ResolveOne(const char* name) {
  return std::strcmp(name, "Answer") == 0 ? reinterpret_cast<FARPROC>(&AnswerOne) : nullptr;
}
FARPROC ResolveTwo(const char* name) {
  return std::strcmp(name, "Answer") == 0 ? reinterpret_cast<FARPROC>(&AnswerTwo) : nullptr;
}

// Gives -1 when the export is not found, a value neither answer function returns; the last-error
// set by GetProcAddress stays for the test to check.
int CallAnswer(HMODULE module) {
  FARPROC proc = GetProcAddress(module, "Answer");
  return proc ? reinterpret_cast<int (*)()>(proc)() : -1;
}

// The registry is global to the process, so TearDown removes the name even when a test stopped at
// a failed assertion.
class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterBuiltinLibrary(u"Test.Builtin", &ResolveOne); }
  void TearDown() override { RegisterBuiltinLibrary(u"Test.Builtin", nullptr); }
};

TEST_F(LibraryTest, BuiltinFoundByNameWithoutCase) {
  HMODULE module = LoadLibraryW(u"TEST.BUILTIN");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(CallAnswer(module), 1);
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(module, "Missing"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);

  RegisterBuiltinLibrary(u"test.builtin", &ResolveTwo);  // a module loaded before sees it
  EXPECT_EQ(CallAnswer(module), 2);
  // The module stays a live handle after its library is removed, so the lookup fails with
  // ERROR_PROC_NOT_FOUND, not ERROR_INVALID_HANDLE, and FreeLibrary still succeeds.
  RegisterBuiltinLibrary(u"Test.Builtin", nullptr);
  EXPECT_EQ(CallAnswer(module), -1);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  EXPECT_TRUE(FreeLibrary(module));

  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(u"Test.Builtin"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

// LoadLibraryW allocates a new module at each call, so freeing the first leaves the second usable.
TEST_F(LibraryTest, EachLoadIsItsOwnHandle) {
  HMODULE first = LoadLibraryW(u"Test.Builtin");
  HMODULE second = LoadLibraryW(u"test.builtin");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_EQ(CallAnswer(second), 1);
  EXPECT_TRUE(FreeLibrary(second));
  SetLastError(0);
  EXPECT_FALSE(FreeLibrary(second));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(FreeLibrary(nullptr));
  EXPECT_EQ(GetProcAddress(nullptr, "Answer"), nullptr);
}

TEST_F(LibraryTest, SharedObjectsThroughDlopen) {
  HMODULE libm = LoadLibraryW(u"libm.so.6");
  ASSERT_NE(libm, nullptr);
  FARPROC proc = GetProcAddress(libm, "cos");
  ASSERT_NE(proc, nullptr);
  EXPECT_EQ(reinterpret_cast<double (*)(double)>(proc)(0.0), 1.0);
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(libm, "no_such_symbol_here"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  EXPECT_TRUE(FreeLibrary(libm));

  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(u"libno-such-library.so"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
}

}  // namespace

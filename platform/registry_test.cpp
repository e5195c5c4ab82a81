// Tests of registry keys and values in one process: paths, values, deletion, enumeration, access.
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/text.h"
#include "testing/temp_dir.h"

namespace {

// Drives the registry calls through a fixture whose helpers create keys, list subkeys and read or
// write values. Create hands back a RegKey that owns its handle; tests pass its get() to the
// calls, and the handle closes when the holder goes out of scope. The reading helpers check result
// codes themselves, while WriteDword returns its code so that tests can also expect a refusal.
// Most scenarios change something and then read it back, often through a second handle, to tell a
// real effect from a mere return code.
class RegistryKeyTest : public RegistryTest {
 protected:
  // Creates (or opens) a key below HKLM with full access.
  static RegKey Create(const char16_t* path, DWORD* disposition = nullptr) {
    RegKey key;
    // EXPECT is used because ASSERT can't stand in a function that returns a value. A failure is
    // recorded with the path and the test goes on.
    EXPECT_EQ(CreateRegKey(HKEY_LOCAL_MACHINE, path, KEY_ALL_ACCESS, key.put(), disposition),
              ERROR_SUCCESS)
        << Utf8FromWide(path);
    return key;
  }

  static std::vector<std::u16string> Subkeys(HKEY key) {
    std::vector<std::u16string> names;
    char16_t name[kMaxRegKeyNameLength + 1];
    for (DWORD index = 0;; ++index) {
      // The length goes in as the room in units, terminator included, and comes back as the name's
      // length without it. It must be set again in each round, or a short name would shrink the
      // room for the next one.
      DWORD length = kMaxRegKeyNameLength + 1;
      LONG rc = EnumRegKey(key, index, name, &length);
      if (rc == ERROR_NO_MORE_ITEMS) break;
      EXPECT_EQ(rc, ERROR_SUCCESS);
      // EXPECT doesn't leave the loop, so an unexpected error has to end it here. Otherwise a
      // lasting failure would keep the index rising without end.
      if (rc != ERROR_SUCCESS) break;
      EXPECT_EQ(length, WideLength(name));
      names.emplace_back(name, length);
    }
    return names;
  }

  static std::string ReadBytes(HKEY key, const char16_t* name, DWORD* type) {
    DWORD size = 0;
    // The first query passes no buffer and gets only the size; the second fills a string of
    // exactly that size. The last check makes sure that both calls agree on it.
    EXPECT_EQ(QueryRegValue(key, name, type, nullptr, &size), ERROR_SUCCESS);
    std::string bytes(size, '\0');
    EXPECT_EQ(QueryRegValue(key, name, type, bytes.data(), &size), ERROR_SUCCESS);
    EXPECT_EQ(size, bytes.size());
    return bytes;
  }

  static DWORD ReadDword(HKEY key, const char16_t* name) {
    // The type and size checks catch a value of another kind or width. A failed query is recorded
    // but doesn't stop the test, and the result then starts out from 0.
    DWORD value = 0, type = 0, size = sizeof(value);
    EXPECT_EQ(QueryRegValue(key, name, &type, &value, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(size, sizeof(value));
    return value;
  }

  static LONG WriteDword(HKEY key, const char16_t* name, DWORD value) {
    return SetRegValue(key, name, REG_DWORD, &value, sizeof(value));
  }
};

TEST_F(RegistryKeyTest, SubkeyPathsAreValidatedNameByName) {
  // The two strings lie on either side of the limit by one unit. The limit holds for each name, so
  // the nested path fails for its second name although "Ok" is valid. The table below keeps
  // pointers into these strings, so they must outlive it.
  std::u16string longest(kMaxRegKeyNameLength, u'n');
  std::u16string tooLong(kMaxRegKeyNameLength + 1, u'n');
  std::u16string nestedTooLong = u"Ok\\" + tooLong;
  // Each pair of backslashes in a literal is one in the path: "Trailing\\" ends in a single
  // separator and is accepted, while "Two\\Trailing\\\\" ends in two and is refused, as is one at
  // the start.
  struct Case {
    const char16_t* path;
    LONG expected;
  } cases[] = {
      {u"Plain", ERROR_SUCCESS},
      {u"Two\\Levels", ERROR_SUCCESS},
      {u"Trailing\\", ERROR_SUCCESS},
      {longest.c_str(), ERROR_SUCCESS},
      {u"\\Leading", ERROR_INVALID_PARAMETER},
      {u"Doubled\\\\Slash", ERROR_INVALID_PARAMETER},
      {u"Two\\Trailing\\\\", ERROR_INVALID_PARAMETER},
      {u"\\", ERROR_INVALID_PARAMETER},
      {tooLong.c_str(), ERROR_INVALID_PARAMETER},
      {nestedTooLong.c_str(), ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8FromWide(c.path));
    // Creation comes first, so that opening an accepted path finds the key just made. A refused
    // path must give the same error from both calls and leave both holders empty.
    RegKey created;
    EXPECT_EQ(CreateRegKey(HKEY_LOCAL_MACHINE, c.path, KEY_ALL_ACCESS, created.put(), nullptr),
              c.expected);
    EXPECT_EQ(bool(created), c.expected == ERROR_SUCCESS);
    RegKey opened;
    EXPECT_EQ(OpenRegKey(HKEY_LOCAL_MACHINE, c.path, KEY_READ, opened.put()), c.expected);
    EXPECT_EQ(bool(opened), c.expected == ERROR_SUCCESS);
  }
  // Nothing was created by a refused path, not even its valid first part.
  RegKey ok;
  EXPECT_EQ(OpenRegKey(HKEY_LOCAL_MACHINE, u"Ok", KEY_READ, ok.put()), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(ok);
}

TEST_F(RegistryKeyTest, CreateReportsNewOnlyForTheLastKeyAndOpenIgnoresCase) {
  DWORD disposition = 0;
  RegKey ports = Create(u"Software\\Harbrane\\Ports", &disposition);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  // The returned holder is dropped at once, which closes the handle but keeps the key. The
  // disposition shows that the other spelling found the same key.
  Create(u"SOFTWARE\\harbrane\\ports", &disposition);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  // Every key on the way was created too.
  RegKey middle = Create(u"software\\HARBRANE", &disposition);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  // Created relative to a handle, below existing keys.
  RegKey port;
  ASSERT_EQ(CreateRegKey(ports.get(), u"IP_10.0.0.1", KEY_ALL_ACCESS, port.put(), &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  // An empty subkey opens the key itself.
  RegKey same;
  ASSERT_EQ(OpenRegKey(port.get(), u"", KEY_READ, same.put()), ERROR_SUCCESS);
  // The value is written through one handle and read through the other, so the match proves that
  // both reach the same key.
  ASSERT_EQ(WriteDword(port.get(), u"Probe", 7), ERROR_SUCCESS);
  EXPECT_EQ(ReadDword(same.get(), u"Probe"), 7u);

  RegKey opened;
  ASSERT_EQ(OpenRegKey(HKEY_LOCAL_MACHINE, u"sOfTwArE\\harbrane\\PORTS\\ip_10.0.0.1", KEY_READ,
                       opened.put()),
            ERROR_SUCCESS);
  EXPECT_EQ(ReadDword(opened.get(), u"probe"), 7u);
  // The spelling of the first creation is kept.
  EXPECT_EQ(Subkeys(middle.get()), std::vector<std::u16string>{u"Ports"});

  RegKey missing;
  EXPECT_EQ(OpenRegKey(HKEY_LOCAL_MACHINE, u"Software\\Harbrane\\Nothing", KEY_READ, missing.put()),
            ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(missing);
  // The two roots are separate trees.
  EXPECT_EQ(OpenRegKey(HKEY_CURRENT_USER, u"Software\\Harbrane", KEY_READ, missing.put()),
            ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryKeyTest, ValuesKeepExactBytesAndType) {
  RegKey key = Create(u"Values");
  // Three units make 6 bytes, and exactly 6 must come back: REG_SZ data gets no terminator added.
  const char16_t text[] = {u'a', u'b', u'c'};  // no terminator
  // Zeros at the start, inside and at the end would be lost if the bytes were handled as text.
  const unsigned char binary[] = {0, 1, 0, 255, 0};
  DWORD number = 0x01020304;
  // 70000 is above 65535, so a size squeezed into 16 bits would show.
  std::string big(70000, 'x');
  struct Case {
    const char16_t* name;
    DWORD type;
    const void* data;
    DWORD size;
  } cases[] = {
      {u"Text", REG_SZ, text, sizeof(text)},
      {u"Binary", REG_BINARY, binary, sizeof(binary)},
      {u"Number", REG_DWORD, &number, sizeof(number)},
      {u"Empty", REG_BINARY, nullptr, 0},
      {u"None", REG_NONE, binary, 2},
      {u"Big", REG_BINARY, big.data(), DWORD(big.size())},
      {u"", REG_SZ, text, 4},  // the default value
  };
  // All values are written before the first is read, so a write that disturbed another value is
  // noticed.
  for (const Case& c : cases) ASSERT_EQ(SetRegValue(key.get(), c.name, c.type, c.data, c.size), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8FromWide(c.name));
    // The type starts at 99, which no case uses, so a type that was never filled in can't pass for
    // REG_NONE, which is 0.
    DWORD type = 99;
    std::string bytes = ReadBytes(key.get(), c.name, &type);
    EXPECT_EQ(type, c.type);
    ASSERT_EQ(bytes.size(), c.size);
    EXPECT_EQ(std::memcmp(bytes.data(), c.data, c.size), 0);
  }
  // A null name is the default value; names ignore case; a write replaces type and bytes.
  DWORD type = 0;
  // The default value was written with a size of 4, the first two units of the text, so 4 bytes
  // are expected and not 6.
  EXPECT_EQ(ReadBytes(key.get(), nullptr, &type).size(), 4u);
  // This replaces the 6 bytes of REG_SZ stored as "Text". ReadDword also checks type and size, so
  // leftovers of the old value would fail there.
  ASSERT_EQ(WriteDword(key.get(), u"TEXT", 5), ERROR_SUCCESS);
  EXPECT_EQ(ReadDword(key.get(), u"text"), 5u);
  ASSERT_EQ(DeleteRegValue(key.get(), nullptr), ERROR_SUCCESS);
  EXPECT_EQ(QueryRegValue(key.get(), u"", &type, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
  // Null data is accepted with size 0, as the "Empty" case shows, but not with a size that
  // promises 4 bytes.
  EXPECT_EQ(SetRegValue(key.get(), u"Bad", REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryKeyTest, QueryReportsSizesAndNeverWritesPartialData) {
  RegKey key = Create(u"Sizes");
  const char16_t text[] = u"Harbrane";  // 9 units with the terminator
  ASSERT_EQ(SetRegValue(key.get(), u"Name", REG_SZ, text, sizeof(text)), ERROR_SUCCESS);

  DWORD type = 0, size = 0;
  EXPECT_EQ(QueryRegValue(key.get(), u"Name", &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, sizeof(text));

  char16_t buffer[16];
  // The filler marks units that no call has written, which the checks below rely on.
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  // The text takes 18 bytes and 17 are offered. The query must report the 18 needed and leave even
  // the first unit alone, though it would have fitted.
  size = sizeof(text) - 1;
  EXPECT_EQ(QueryRegValue(key.get(), u"Name", &type, buffer, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, sizeof(text));
  EXPECT_EQ(buffer[0], u'#');

  // The size is both input and output, so it goes back to the full 32 bytes before the next query.
  size = sizeof(buffer);
  EXPECT_EQ(QueryRegValue(key.get(), u"Name", &type, buffer, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, sizeof(text));
  EXPECT_EQ(std::u16string(buffer), u"Harbrane");
  // Units 0 to 8 hold the text and its terminator. Unit 9 is the first one past them and must
  // still be filler.
  EXPECT_EQ(buffer[9], u'#');

  size = sizeof(buffer);
  EXPECT_EQ(QueryRegValue(key.get(), u"Missing", &type, buffer, &size), ERROR_FILE_NOT_FOUND);
  // A buffer without a size gives no bound for the copy, so the query is refused although the
  // value exists.
  EXPECT_EQ(QueryRegValue(key.get(), u"Name", &type, buffer, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DeleteRegValue(key.get(), u"Missing"), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryKeyTest, DeleteRefusesKeysWithSubkeysAndTakesValuesAlong) {
  RegKey parent = Create(u"Tree\\Parent");
  RegKey child = Create(u"Tree\\Parent\\Child");
  ASSERT_EQ(WriteDword(parent.get(), u"Setting", 1), ERROR_SUCCESS);

  EXPECT_EQ(DeleteRegKey(HKEY_LOCAL_MACHINE, u"Tree\\Parent"), ERROR_ACCESS_DENIED);
  // The refused deletion must not have removed the values before it noticed the subkey.
  EXPECT_EQ(ReadDword(parent.get(), u"Setting"), 1u);
  EXPECT_EQ(DeleteRegKey(HKEY_LOCAL_MACHINE, u"Tree\\Missing"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(DeleteRegKey(HKEY_LOCAL_MACHINE, u""), ERROR_ACCESS_DENIED);
  // The child has to go first; only then is the parent free of subkeys and can be deleted. The
  // child is named relative to a handle and in another case.
  EXPECT_EQ(DeleteRegKey(parent.get(), u"CHILD"), ERROR_SUCCESS);
  EXPECT_EQ(DeleteRegKey(HKEY_LOCAL_MACHINE, u"Tree\\Parent"), ERROR_SUCCESS);

  // Handles to deleted keys say so.
  DWORD size = 0, type = 0;
  // Both holders still own open handles, so the calls report a deleted key and not
  // ERROR_INVALID_HANDLE, which a closed handle gives.
  EXPECT_EQ(QueryRegValue(parent.get(), u"Setting", &type, nullptr, &size), ERROR_KEY_DELETED);
  EXPECT_EQ(WriteDword(parent.get(), u"Setting", 2), ERROR_KEY_DELETED);
  EXPECT_EQ(DeleteRegValue(parent.get(), u"Setting"), ERROR_KEY_DELETED);
  char16_t name[8];
  DWORD length = 8;
  EXPECT_EQ(EnumRegKey(child.get(), 0, name, &length), ERROR_KEY_DELETED);
  RegKey below;
  EXPECT_EQ(CreateRegKey(child.get(), u"Below", KEY_ALL_ACCESS, below.put(), nullptr),
            ERROR_KEY_DELETED);

  // A key made again at the same path is a new key without the old values.
  RegKey again = Create(u"Tree\\Parent");
  EXPECT_EQ(QueryRegValue(again.get(), u"Setting", &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  // The old handle stays tied to the deleted key and doesn't move over to the new one at the same
  // path.
  EXPECT_EQ(QueryRegValue(parent.get(), u"Setting", &type, nullptr, &size), ERROR_KEY_DELETED);
}

TEST_F(RegistryKeyTest, EnumerationFollowsNameOrderAndEnds) {
  RegKey root = Create(u"Enum");
  // The names are created out of order and in mixed case. Comparing plain character codes would
  // put "Bravo2" before "bravo", so the expected list shows that the order ignores case.
  for (const char16_t* name : {u"charlie", u"Alpha", u"bravo", u"Bravo2"}) {
    Create((std::u16string(u"Enum\\") + name).c_str());
  }
  EXPECT_EQ(Subkeys(root.get()),
            (std::vector<std::u16string>{u"Alpha", u"bravo", u"Bravo2", u"charlie"}));
  char16_t name[8];
  DWORD length = 5;  // "Alpha" needs 6 with the terminator
  EXPECT_EQ(EnumRegKey(root.get(), 0, name, &length), ERROR_MORE_DATA);
  // When the room is too small the length reports what is needed with the terminator, 6 for
  // "Alpha"; on success it would be 5, without it.
  EXPECT_EQ(length, 6u);
  length = 8;
  // Four subkeys have the indexes 0 to 3, so 4 is the first one past the end.
  EXPECT_EQ(EnumRegKey(root.get(), 4, name, &length), ERROR_NO_MORE_ITEMS);

  // Deleting while enumerating from index 0 again empties the key.
  int deleted = 0;
  // Each deletion moves the next name down to index 0, so a rising index would skip keys. The
  // length is set again in each round because the call overwrites it, and the bound of 10 ends the
  // loop if deletions have no effect.
  for (length = 8; EnumRegKey(root.get(), 0, name, &length) == ERROR_SUCCESS && deleted < 10;
       length = 8) {
    EXPECT_EQ(DeleteRegKey(root.get(), name), ERROR_SUCCESS);
    ++deleted;
  }
  EXPECT_EQ(deleted, 4);

  DWORD one = 1, two = 2;
  ASSERT_EQ(SetRegValue(root.get(), u"Zeta", REG_DWORD, &one, 4), ERROR_SUCCESS);
  // Only 2 bytes of the number are stored, so this value differs from the others in size as well
  // as type. It is also written second but must be listed first.
  ASSERT_EQ(SetRegValue(root.get(), u"alpha", REG_BINARY, &two, 2), ERROR_SUCCESS);
  ASSERT_EQ(SetRegValue(root.get(), u"Beta", REG_DWORD, &two, 4), ERROR_SUCCESS);
  struct Expected {
    std::u16string name;
    DWORD type;
    DWORD size;
  } expected[] = {{u"alpha", REG_BINARY, 2}, {u"Beta", REG_DWORD, 4}, {u"Zeta", REG_DWORD, 4}};
  for (DWORD index = 0; index < 3; ++index) {
    DWORD value = 0, type = 0, size = sizeof(value);
    length = 8;
    ASSERT_EQ(EnumRegValue(root.get(), index, name, &length, &type, &value, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name, length), expected[index].name);
    EXPECT_EQ(type, expected[index].type);
    EXPECT_EQ(size, expected[index].size);
  }
  // Index 1 is "Beta" with 4 bytes. The name fits but the data doesn't fit into 1 byte, so the
  // call reports 4 and leaves the number at 0.
  DWORD value = 0, type = 0, size = 1;
  length = 8;
  EXPECT_EQ(EnumRegValue(root.get(), 1, name, &length, &type, &value, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(value, 0u);
  length = 8;
  EXPECT_EQ(EnumRegValue(root.get(), 3, name, &length, &type, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);
}

TEST_F(RegistryKeyTest, ReadOnlyHandlesRefuseWrites) {
  RegKey writable = Create(u"Guarded\\Existing");
  ASSERT_EQ(WriteDword(writable.get(), u"Value", 1), ERROR_SUCCESS);
  RegKey guarded;
  ASSERT_EQ(OpenRegKey(HKEY_LOCAL_MACHINE, u"Guarded", KEY_READ, guarded.put()), ERROR_SUCCESS);
  RegKey readOnly;
  ASSERT_EQ(OpenRegKey(guarded.get(), u"Existing", KEY_READ, readOnly.put()), ERROR_SUCCESS);

  EXPECT_EQ(WriteDword(readOnly.get(), u"Value", 2), ERROR_ACCESS_DENIED);
  EXPECT_EQ(DeleteRegValue(readOnly.get(), u"Value"), ERROR_ACCESS_DENIED);
  // Reading the old 1 shows that the refused write and deletion changed nothing.
  EXPECT_EQ(ReadDword(readOnly.get(), u"Value"), 1u);
  RegKey sub;
  EXPECT_EQ(CreateRegKey(guarded.get(), u"New", KEY_ALL_ACCESS, sub.put(), nullptr),
            ERROR_ACCESS_DENIED);
  // Opening an existing key through CreateRegKey needs no right to create.
  DWORD disposition = 0;
  EXPECT_EQ(CreateRegKey(guarded.get(), u"Existing", KEY_ALL_ACCESS, sub.put(), &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  // The rights come from the access asked for in the call, not from the parent handle: this key
  // was reached through a read-only handle and can still be written.
  EXPECT_EQ(WriteDword(sub.get(), u"Value", 3), ERROR_SUCCESS);
}

TEST_F(RegistryKeyTest, HandlesAreCheckedAndRootsNeverClose) {
  // A bare handle is used because a RegKey would close it by itself, and this test needs to close
  // it twice.
  HKEY key = nullptr;
  ASSERT_EQ(CreateRegKey(HKEY_LOCAL_MACHINE, u"Handles", KEY_ALL_ACCESS, &key, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(CloseRegKey(key), ERROR_SUCCESS);
  EXPECT_EQ(CloseRegKey(key), ERROR_INVALID_HANDLE);
  // The variable still holds the closed handle's value, so this checks that a stale handle is
  // recognized and not just null.
  EXPECT_EQ(WriteDword(key, u"Value", 1), ERROR_INVALID_HANDLE);
  EXPECT_EQ(WriteDword(nullptr, u"Value", 1), ERROR_INVALID_HANDLE);
  EXPECT_EQ(OpenRegKey(nullptr, u"Handles", KEY_READ, &key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(CloseRegKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
  EXPECT_EQ(CloseRegKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
  RegKey again;
  // Opening below the root again proves that closing it succeeded without any effect.
  EXPECT_EQ(OpenRegKey(HKEY_LOCAL_MACHINE, u"Handles", KEY_READ, again.put()), ERROR_SUCCESS);
}

TEST_F(RegistryKeyTest, RegKeyMovesCloseEachHandleOnce) {
  HKEY first = nullptr, second = nullptr;
  ASSERT_EQ(CreateRegKey(HKEY_LOCAL_MACHINE, u"Move\\A", KEY_ALL_ACCESS, &first, nullptr), 0);
  ASSERT_EQ(CreateRegKey(HKEY_LOCAL_MACHINE, u"Move\\B", KEY_ALL_ACCESS, &second, nullptr), 0);
  {
    // The holders take over the handles; first and second stay as plain copies, used to probe
    // which handles are still open.
    RegKey a(first);
    RegKey b(second);
    b = std::move(a);  // closes second
    EXPECT_FALSE(a);
    EXPECT_EQ(b.get(), first);
    EXPECT_EQ(CloseRegKey(second), ERROR_INVALID_HANDLE);
    // A reset that closed the old handle without comparing it to the new one would close the very
    // handle it keeps.
    b.reset(b.get());  // the same handle stays open
    EXPECT_EQ(WriteDword(first, u"Alive", 1), ERROR_SUCCESS);
    RegKey c(std::move(b));
    EXPECT_FALSE(b);
    EXPECT_EQ(c.get(), first);
  }
  // Only c owned the handle at the end of the block, so it was closed there once; a and b were
  // empty by then.
  EXPECT_EQ(CloseRegKey(first), ERROR_INVALID_HANDLE);

  // A moved-from holder must not close a handle opened later, even at a reused address.
  RegKey movedFrom = Create(u"Move\\A");
  {
    RegKey owner = Create(u"Move\\B");
    // The move closes the owner's handle to B and takes over the one to A, which the end of the
    // block closes. The value that movedFrom once held is then free to be used for a new handle.
    owner = std::move(movedFrom);
  }
  RegKey later = Create(u"Move\\B");
  movedFrom.reset();
  EXPECT_EQ(WriteDword(later.get(), u"Alive", 2), ERROR_SUCCESS);
  // Releasing gives up the handle without closing it, so it must be closed by hand, and that close
  // must succeed.
  HKEY released = later.release();
  EXPECT_EQ(CloseRegKey(released), ERROR_SUCCESS);
}

TEST_F(RegistryKeyTest, GroupedWritesCommitOrRollBackTogether) {
  RegKey ports = Create(u"Group");
  // The result of the function decides: ERROR_SUCCESS commits the group, another code rolls it
  // back and is returned to the caller. Both writes here succeed, so only the returned code can
  // undo them.
  LONG rc = RunRegTransaction([&] {
    RegKey port;
    EXPECT_EQ(CreateRegKey(ports.get(), u"Lost", KEY_ALL_ACCESS, port.put(), nullptr), 0);
    EXPECT_EQ(WriteDword(port.get(), u"Value", 1), ERROR_SUCCESS);
    return LONG{ERROR_CANCELLED};
  });
  EXPECT_EQ(rc, ERROR_CANCELLED);
  EXPECT_TRUE(Subkeys(ports.get()).empty());

  rc = RunRegTransaction([&] {
    RegKey port;
    LONG made = CreateRegKey(ports.get(), u"Kept", KEY_ALL_ACCESS, port.put(), nullptr);
    if (made != ERROR_SUCCESS) return made;
    // A nested group that fails undoes only its own writes.
    EXPECT_EQ(RunRegTransaction([&] {
                WriteDword(port.get(), u"Inner", 1);
                return LONG{ERROR_CANCELLED};
              }),
              ERROR_CANCELLED);
    return WriteDword(port.get(), u"Outer", 2);
  });
  EXPECT_EQ(rc, ERROR_SUCCESS);
  // The key is opened afresh after the commit, so the checks below don't depend on a handle made
  // inside the group.
  RegKey kept;
  ASSERT_EQ(OpenRegKey(ports.get(), u"Kept", KEY_READ, kept.put()), ERROR_SUCCESS);
  EXPECT_EQ(ReadDword(kept.get(), u"Outer"), 2u);
  DWORD size = 0;
  EXPECT_EQ(QueryRegValue(kept.get(), u"Inner", nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);

  // A group of reads reads, refuses writes and returns its own result.
  DWORD outer = 0;
  // This handle has full access, so the refusal inside the group comes from the group itself and
  // not from the handle's rights.
  RegKey writable = Create(u"Group\\Kept");
  rc = RunRegReads([&] {
    outer = ReadDword(kept.get(), u"Outer");
    EXPECT_EQ(WriteDword(writable.get(), u"Outer", 3), ERROR_ACCESS_DENIED);
    RegKey refused;
    EXPECT_EQ(CreateRegKey(ports.get(), u"Refused", KEY_ALL_ACCESS, refused.put(), nullptr),
              ERROR_ACCESS_DENIED);
    return LONG{ERROR_NO_MORE_ITEMS};
  });
  EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(outer, 2u);
  EXPECT_EQ(ReadDword(kept.get(), u"Outer"), 2u);
  EXPECT_EQ(Subkeys(ports.get()), std::vector<std::u16string>{u"Kept"});
}

TEST_F(RegistryKeyTest, FilesArePrivateAndThePathFollowsTheEnvironment) {
  // Creating a key makes sure that the files exist before their modes are checked.
  Create(u"Private");
  struct stat st;
  ASSERT_EQ(stat(registryPath_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat((registryPath_ + "-wal").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(GetRegistryPath(), registryPath_);

  // Missing folders are made private too.
  std::string nested = dir_.file("state/harbrane/registry.db");
  SetRegistryPath(nested);
  RegKey key = Create(u"Elsewhere");
  ASSERT_EQ(stat(dir_.file("state/harbrane").c_str(), &st), 0);
  // 0700 lets only the owner enter the folder, and 0600 lets only the owner read and write the
  // file.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(nested.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Each file has its own keys.
  SetRegistryPath(registryPath_);
  RegKey other;
  EXPECT_EQ(OpenRegKey(HKEY_LOCAL_MACHINE, u"Elsewhere", KEY_READ, other.put()),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(OpenRegKey(HKEY_LOCAL_MACHINE, u"Private", KEY_READ, other.put()), ERROR_SUCCESS);

  std::string fromEnv = dir_.file("env.db");
  ASSERT_EQ(setenv("HARBRANE_REGISTRY", fromEnv.c_str(), 1), 0);
  SetRegistryPath("");
  EXPECT_EQ(GetRegistryPath(), fromEnv);
  Create(u"FromEnvironment");
  EXPECT_EQ(stat(fromEnv.c_str(), &st), 0);
  // The variable belongs to the whole process and would affect later tests, so it is removed and
  // the fixture's path put back.
  unsetenv("HARBRANE_REGISTRY");
  SetRegistryPath(registryPath_);
}

TEST_F(RegistryKeyTest, ThreadsShareTheRegistry) {
  constexpr int kThreads = 4, kKeys = 100;
  RegKey shared = Create(u"Threads");
  // Each thread counts in its own element, so no lock is needed. The counts are read only after
  // all threads have been joined.
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop goes on changing it; the rest is
    // shared by reference and outlives the threads.
    threads.emplace_back([&, t] {
      for (int n = 0; n < kKeys; ++n) {
        RegKey key;
        std::u16string name = WideFromUtf8("T" + std::to_string(t) + "K" + std::to_string(n));
        DWORD value = 0, type = 0, size = sizeof(value);
        char16_t listed[kMaxRegKeyNameLength + 1];
        DWORD length = kMaxRegKeyNameLength + 1;
        // A nonzero code is a failure and ends the chain, so each key counts at most once. Index 0
        // must exist even while others insert, because this thread has just made a key.
        if (CreateRegKey(shared.get(), name.c_str(), KEY_ALL_ACCESS, key.put(), nullptr) ||
            WriteDword(key.get(), u"Number", n) ||
            QueryRegValue(key.get(), u"Number", &type, &value, &size) || value != DWORD(n) ||
            EnumRegKey(shared.get(), 0, listed, &length)) {
          ++failures[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
  // The names differ by thread and number, so 4 times 100 keys must give 400 subkeys, with none
  // lost.
  EXPECT_EQ(Subkeys(shared.get()).size(), size_t(kThreads * kKeys));
}

// Not a timing assertion: prints the cost of loading many ports for the record.
TEST_F(RegistryKeyTest, LoadsTenThousandPorts) {
  constexpr int kPorts = 10000;
  RegKey ports = Create(u"Ports");
  ASSERT_EQ(RunRegTransaction([&] {
              for (int n = 0; n < kPorts; ++n) {
                RegKey port;
                std::u16string name = WideFromUtf8("P" + std::to_string(n));
                LONG rc =
                    CreateRegKey(ports.get(), name.c_str(), KEY_ALL_ACCESS, port.put(), nullptr);
                if (rc == ERROR_SUCCESS) rc = WriteDword(port.get(), u"Number", DWORD(n));
                // An error leaves the lambda and rolls back all ports made so far. The final
                // return is wrapped in LONG so that both returns have the same type, as a deduced
                // return type needs.
                if (rc != ERROR_SUCCESS) return rc;
              }
              return LONG{ERROR_SUCCESS};
            }),
            ERROR_SUCCESS);

  // Each port as a caller loads it: open the key by its path, read one value.
  auto loadPorts = [&] {
    // Matches are counted instead of checked one by one, so a broken registry gives one failed
    // comparison and not thousands.
    int correct = 0;
    for (int n = 0; n < kPorts; ++n) {
      RegKey port;
      std::u16string path = WideFromUtf8("Ports\\P" + std::to_string(n));
      if (OpenRegKey(HKEY_LOCAL_MACHINE, path.c_str(), KEY_READ, port.put()) != ERROR_SUCCESS) {
        continue;
      }
      DWORD value = 0, type = 0, size = sizeof(value);
      if (QueryRegValue(port.get(), u"Number", &type, &value, &size) == ERROR_SUCCESS &&
          value == DWORD(n)) {
        ++correct;
      }
    }
    return correct;
  };
  using Clock = std::chrono::steady_clock;
  auto start = Clock::now();
  EXPECT_EQ(loadPorts(), kPorts);
  auto loaded = Clock::now();
  int correct = 0;
  EXPECT_EQ(RunRegReads([&] {
              // The group returns only a result code, so the count leaves the lambda through a
              // captured variable.
              correct = loadPorts();
              return LONG{ERROR_SUCCESS};
            }),
            ERROR_SUCCESS);
  EXPECT_EQ(correct, kPorts);
  auto grouped = Clock::now();
  EXPECT_EQ(Subkeys(ports.get()).size(), size_t(kPorts));
  auto listed = Clock::now();
  using Ms = std::chrono::duration<double, std::milli>;
  std::printf(
      "[ timing ] %d ports opened and read: %.1f ms one by one, %.1f ms in RunRegReads; "
      "enumerated in %.1f ms\n",
      kPorts, Ms(loaded - start).count(), Ms(grouped - loaded).count(),
      Ms(listed - grouped).count());
}

}  // namespace

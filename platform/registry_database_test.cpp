// Tests of the shared database helper: other components' schemas, transactions, cached statements.
#include <gtest/gtest.h>

#include <string>

#include "platform/database.h"
#include "platform/registry.h"
#include "testing/temp_dir.h"

namespace {

using DatabaseTest = RegistryTest;

int64_t CountRows(const char* sql) {
  int64_t count = -1;
  WithDatabase([&](sqlite3* db) {
    Statement statement(db, sql);
    if (statement.Step()) count = statement.ColumnInt64(0);
    return !statement.failed();
  });
  return count;
}

bool InsertJob(int64_t id, bool commit) {
  return RunInTransaction([&](sqlite3* db) {
    Statement insert(db, "INSERT INTO probe_jobs(id, name) VALUES(?1, ?2)");
    insert.Bind(1, id).Bind(2, std::string_view("job"));
    return insert.Run() && commit;
  });
}

TEST_F(DatabaseTest, SchemasOfOtherComponentsFollowTheFile) {
  HKEY machine = nullptr;  // the registry registers its tables on first use
  ASSERT_EQ(OpenRegKey(HKEY_LOCAL_MACHINE, u"", KEY_READ, &machine), ERROR_SUCCESS);
  CloseRegKey(machine);
  ASSERT_TRUE(EnsureSchema("probe",
                           "CREATE TABLE IF NOT EXISTS probe_jobs("
                           "id INTEGER PRIMARY KEY, name TEXT NOT NULL);"));
  EXPECT_TRUE(EnsureSchema("probe", "this is not run again"));
  EXPECT_FALSE(EnsureSchema("broken", "CREATE TABLE ("));
  EXPECT_TRUE(InsertJob(1, true));
  EXPECT_FALSE(InsertJob(2, false));
  EXPECT_EQ(CountRows("SELECT count(*) FROM probe_jobs"), 1);
  // A failed statement ends the transaction and reports its code.
  EXPECT_FALSE(InsertJob(1, true));
  EXPECT_EQ(GetLastDatabaseError() & 0xFF, SQLITE_CONSTRAINT);

  // A new file gets the tables of every registered schema, the registry's included.
  TempDir other;
  SetRegistryPath(other.file("other.db"));
  EXPECT_EQ(CountRows("SELECT count(*) FROM probe_jobs"), 0);
  EXPECT_EQ(CountRows("SELECT count(*) FROM reg_keys WHERE parent = 0"), 2);
  SetRegistryPath(registryPath_);
  EXPECT_EQ(CountRows("SELECT count(*) FROM probe_jobs"), 1);
}

TEST_F(DatabaseTest, OneStatementTextCanBeInUseTwice) {
  ASSERT_TRUE(RunInTransaction([](sqlite3* db) {
    return sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS probe_numbers(n INTEGER)", nullptr, nullptr,
                        nullptr) == SQLITE_OK;
  }));
  for (int n = 1; n <= 3; ++n) {
    ASSERT_TRUE(RunInTransaction([n](sqlite3* db) {
      return Statement(db, "INSERT INTO probe_numbers(n) VALUES(?1)").Bind(1, int64_t{n}).Run();
    }));
  }
  // Pairs from two live statements of the same text: each keeps its own bindings and cursor.
  int64_t pairs = 0, sum = 0;
  ASSERT_TRUE(WithDatabase([&](sqlite3* db) {
    const char* sql = "SELECT n FROM probe_numbers WHERE n >= ?1 ORDER BY n";
    Statement outer(db, sql);
    outer.Bind(1, int64_t{2});
    while (outer.Step()) {
      Statement inner(db, sql);
      inner.Bind(1, int64_t{1});
      while (inner.Step()) {
        ++pairs;
        sum += outer.ColumnInt64(0) * inner.ColumnInt64(0);
      }
      if (inner.failed()) return false;
    }
    return !outer.failed();
  }));
  EXPECT_EQ(pairs, 6);
  EXPECT_EQ(sum, (2 + 3) * (1 + 2 + 3));
}

}  // namespace

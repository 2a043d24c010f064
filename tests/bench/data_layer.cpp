// The database layer against the same work done directly with the Firebird OO
// API, in one run on one embedded database: a point select by key, and an
// insert with its commit. Prints the median cost of each and their ratio
// (layer / direct; the goal for the select is at most 1.15).
#include <firebird/Interface.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/data/connection.h"
#include "platform/data/query.h"
#include "tests/data/scratch_database.h"

using namespace Firebird;

namespace {

// Number of rows put into items; select keys are taken modulo this, so every lookup finds a row.
constexpr int kRows = 1000;

// Median microseconds per operation over rounds that alternate the two contenders.
std::pair<double, double> Compare(int rounds, int perRound, const std::function<void(int)>& layer,
                                  const std::function<void(int)>& direct) {
  // a collects the layer's per-round averages and b the direct ones. key is one counter shared by
  // both, so with 2000 per round the layer takes 0..1999 and the direct side 2000..3999 in round
  // 0.
  std::vector<double> a, b;
  int key = 0;
  const auto time = [&](const std::function<void(int)>& work) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < perRound; ++i) work(key++);
    // A round's elapsed microseconds divided by perRound gives the cost of one operation.
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
               .count() /
           perRound;
  };
  // Each round times the layer first, then the direct side, so both meet the same machine drift.
  for (int r = 0; r < rounds; ++r) {
    a.push_back(time(layer));
    b.push_back(time(direct));
  }
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  // Index size / 2 is the middle of an odd count; with 31 rounds it is element 15 of 0..30.
  return {a[a.size() / 2], b[b.size() / 2]};
}

void Report(const char* what, std::pair<double, double> medians) {
  // A ratio above 1 means the layer costs more than the direct path.
  std::printf("%-22s layer %8.2f us   direct %8.2f us   ratio %.3f\n", what, medians.first,
              medians.second, medians.first / medians.second);
}

// The same statements through the OO API, prepared once, with hand-made messages.
class Direct {
 public:
  explicit Direct(const std::string& path)
      : master_(fb_get_master_interface()), status_(master_->getStatus()) {
    provider_ = master_->getDispatcher();
    attachment_ = provider_->attachDatabase(&status_, path.c_str(), 0, nullptr);
    // A read-committed, record-version, no-wait transaction that stays open for the object's whole
    // life and is committed in the destructor.
    const unsigned char readTpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                     isc_tpb_rec_version, isc_tpb_nowait};
    read_ = attachment_->startTransaction(&status_, sizeof readTpb, readTpb);
    select_ =
        attachment_->prepare(&status_, read_, 0, "select id, name, price from items where id = ?",
                             SQL_DIALECT_V6, IStatement::PREPARE_PREFETCH_METADATA);
    selectIn_ = select_->getInputMetadata(&status_);
    selectOut_ = select_->getOutputMetadata(&status_);
    // The insert is prepared in the read transaction but executed in a new write transaction on
    // each call.
    insert_ = attachment_->prepare(&status_, read_, 0, "insert into log (id, name) values (?, ?)",
                                   SQL_DIALECT_V6, 0);
    insertIn_ = insert_->getInputMetadata(&status_);
  }
  // Metadata and statements are released first; the transaction then commits, the attachment
  // detaches, and the provider and status go last.
  ~Direct() {
    selectIn_->release();
    selectOut_->release();
    insertIn_->release();
    select_->free(&status_);
    insert_->free(&status_);
    read_->commit(&status_);
    attachment_->detach(&status_);
    provider_->release();
    status_.dispose();
  }

  std::string Select(int id) {
    // Buffers are sized per call from the metadata, and the raw int is copied to the parameter's
    // offset, matching the integer id column.
    std::vector<unsigned char> in(selectIn_->getMessageLength(&status_));
    std::memcpy(&in[selectIn_->getOffset(&status_, 0)], &id, sizeof id);
    std::vector<unsigned char> out(selectOut_->getMessageLength(&status_));
    IResultSet* cursor = select_->openCursor(&status_, read_, selectIn_, in.data(), selectOut_, 0);
    std::string name;
    while (cursor->fetchNext(&status_, out.data()) == IStatus::RESULT_OK) {
      // Column 1, name, is a varchar laid out as a 16-bit length followed by its bytes. With a key
      // there is at most one row, so the loop keeps the last name read.
      const unsigned char* at = &out[selectOut_->getOffset(&status_, 1)];
      uint16_t length;
      std::memcpy(&length, at, sizeof length);
      name.assign(reinterpret_cast<const char*>(at) + sizeof length, length);
    }
    cursor->close(&status_);
    return name;
  }

  void Insert(int id) {
    std::vector<unsigned char> in(insertIn_->getMessageLength(&status_));
    std::memcpy(&in[insertIn_->getOffset(&status_, 0)], &id, sizeof id);
    const char name[] = "direct";
    // sizeof counts the terminating zero, so the length of "direct" is 6.
    const uint16_t length = sizeof name - 1;
    unsigned char* at = &in[insertIn_->getOffset(&status_, 1)];
    std::memcpy(at, &length, sizeof length);
    std::memcpy(at + sizeof length, name, length);
    const unsigned char writeTpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                      isc_tpb_rec_version, isc_tpb_nowait};
    // The direct side's cost per row includes starting and committing its own transaction.
    ITransaction* transaction = attachment_->startTransaction(&status_, sizeof writeTpb, writeTpb);
    insert_->execute(&status_, transaction, insertIn_, in.data(), nullptr, nullptr);
    transaction->commit(&status_);
  }

 private:
  IMaster* master_;
  // ThrowStatusWrapper turns an error status into an exception, so the calls in this class do not
  // check results.
  ThrowStatusWrapper status_;
  IProvider* provider_;
  IAttachment* attachment_;
  ITransaction* read_;
  IStatement *select_, *insert_;
  IMessageMetadata *selectIn_, *selectOut_, *insertIn_;
};

}  // namespace

int main() {
  ScratchDatabase database{
      "create table items (id integer not null primary key, name varchar(40), price decimal(18,2))",
      "create table log (id integer not null primary key, name varchar(40))"};
  TFDConnection connection;
  database.Configure(connection);
  TFDQuery fill(connection, "fill");
  fill.SQL("insert into items (id, name, price) values (:id, :name, :price)");
  // The fill runs in one transaction, committed once after all rows.
  connection.StartTransaction();
  for (int id = 0; id < kRows; ++id) {
    fill.ParamByName("id").AsInteger(id);
    fill.ParamByName("name").AsString("product " + std::to_string(id));
    // Prices are id * 1.25, e.g. row 3 holds 3.75.
    fill.ParamByName("price").AsFloat(id * 1.25);
    fill.ExecSQL();
  }
  connection.Commit();

  Direct direct(database.Path());
  TFDQuery select(connection, "select");
  select.SQL("select id, name, price from items where id = :id");
  // Each result is stored in sink, so every read has a use.
  std::string sink;
  Report("point select by key", Compare(
                                    31, 2000,
                                    [&](int key) {
                                      // Close first so that Open runs the statement again with the
                                      // new key.
                                      select.Close();
                                      select.ParamByName("id").AsInteger(key % kRows);
                                      select.Open();
                                      sink = select.FieldByName("NAME").AsString();
                                    },
                                    [&](int key) { sink = direct.Select(key % kRows); }));

  TFDQuery insert(connection, "insert");
  insert.SQL("insert into log (id, name) values (:id, :name)");
  // Inserts use fewer, shorter rounds: 5 rounds of 100.
  Report("insert + commit", Compare(
                                5, 100,
                                [&](int key) {
                                  // Even ids for the layer and odd ones for the direct side keep
                                  // log's primary key unique; in round 0 the layer writes 0..198
                                  // and the direct side 201..399.
                                  insert.ParamByName("id").AsInteger(2 * key);
                                  insert.ParamByName("name").AsString("layer");
                                  insert.ExecSQL();
                                },
                                [&](int key) { direct.Insert(2 * key + 1); }));
  return 0;
}

#pragma once
// The Firebird side of one connection: the attachment, its transactions and
// its prepared statements (prepared once, kept while the attachment lives).
// Every failure of the database becomes EDatabaseError("EFirebirdError", its
// message); one that means the attachment is gone also marks it Lost().
// A commit that loses the connection on its way has an unknown outcome: the
// first row the transaction inserted is looked for on a fresh attachment, and
// only when it is not there does the commit fail.
// Internal to platform/data; one thread at a time.
#include <firebird/Interface.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/data/message_codec.h"

// A parameter value on its way into a statement; the name is for messages.
struct Argument {
  std::string_view name;
  const FieldValue* value;
};

// A statement prepared on the attachment, with the layout of its messages.
struct PreparedStatement {
  Firebird::IStatement* statement = nullptr;
  Firebird::IMessageMetadata* input = nullptr;  // every slot nullable
  Firebird::IMessageMetadata* output = nullptr;
  std::vector<Slot> inputs, outputs;
  unsigned inputLength = 0, outputLength = 0;
  bool select = false;
  bool deletes = false;
  bool monitoring = false;  // reads the monitoring tables, a snapshot taken once per transaction
  std::vector<unsigned char> inBuffer, outBuffer;  // reused by every run
};

// What an attachment is made from: two attachments with equal parameters serve
// any connection with those parameters alike.
struct AttachmentParams {
  std::string name;  // the attachment string
  std::string user, password, codepage;
  int pageBuffers = 0;     // pages of the attachment's own page cache; 0: the engine's default
  int connectTimeout = 0;  // seconds; 0: the client library's own limit
  bool operator==(const AttachmentParams&) const = default;
};

// A row an insert wrote, as bound (blobs left out): what tells whether its
// transaction was committed.
struct WrittenRow {
  std::string table;
  std::vector<std::string> columns;
  std::vector<FieldValue> values;
};

class FirebirdAttachment {
 public:
  // Over the network, an attach that gets no answer gives up after
  // params.connectTimeout seconds (0: the client library's own limit).
  explicit FirebirdAttachment(AttachmentParams params);
  ~FirebirdAttachment();  // rolls back an explicit transaction and detaches; errors are dropped
  FirebirdAttachment(const FirebirdAttachment&) = delete;
  FirebirdAttachment& operator=(const FirebirdAttachment&) = delete;

  static void Create(const std::string& path);
  static void DetachAllAtExit();

  bool Lost() const { return lost_; }
  const std::string& CodePage() const { return params_.codepage; }
  const AttachmentParams& Params() const { return params_; }
  std::chrono::steady_clock::time_point AttachedAt() const { return attachedAt_; }

  // Asks the engine whether the attachment still answers; a dead one is marked Lost().
  bool Alive();
  // Ends the kept read transaction, so that the next user starts on a fresh one.
  void EndReadTransaction();

  PreparedStatement& Prepare(std::string_view sql);

  // Runs a select and hands each fetched row's buffer to `row` (read in the
  // context given). Outside an explicit transaction it reads committed data.
  using RowReader = std::function<void(const MessageContext&, const unsigned char*)>;
  void Select(PreparedStatement& prepared, const std::vector<Argument>& params,
              const RowReader& row);
  // Runs a select in a write transaction of its own, committed at once whatever
  // transaction is under way: what it changes (a generator's step) survives a crash.
  void SelectCommitted(PreparedStatement& prepared, const std::vector<Argument>& params,
                       const RowReader& row);
  // Runs a statement that returns no rows; the number of rows it changed.
  // Outside an explicit transaction, a select or a delete is tried in the
  // read transaction first: one that finds nothing to delete costs no commit.
  // `insertsInto` names the table of an insert of one row whose parameters are
  // its columns by name: the first such row of a transaction tells its commit's outcome.
  uint64_t Execute(PreparedStatement& prepared, const std::vector<Argument>& params,
                   std::string_view insertsInto = {});
  void ExecuteImmediate(std::string_view sql);  // without parameters, not kept

  void StartTransaction();
  bool InTransaction() const { return explicit_ != nullptr; }
  void Commit();  // the explicit transaction, if any
  void CommitRetaining();
  void Rollback();

 private:
  template <class F>
  auto Guard(F&& work) -> decltype(work());
  // Runs work in the explicit transaction, or in one of its own committed after
  // it; `row` is what work wrote, if it inserted one.
  template <class F>
  void Write(F&& work, std::optional<WrittenRow> row = std::nullopt);
  // Runs commit; when the connection is lost on the way and `row` is found
  // stored on a fresh attachment, the commit took place: no exception.
  template <class F>
  void CommitFinding(std::optional<WrittenRow> row, F&& commit);
  // Whether a fresh attachment with these parameters finds the row; false
  // when none can be made (the outcome stays unknown).
  bool Stored(const WrittenRow& row) const;
  // Whether this attachment finds the row, once the transaction that wrote it has ended.
  bool Holds(const WrittenRow& row);
  void ReadRows(PreparedStatement& prepared, const std::vector<Argument>& params,
                Firebird::ITransaction* transaction, const RowReader& row);
  // Rolls back a transaction given up on; one that no longer answers is released.
  void Abandon(Firebird::ITransaction* transaction);
  // Runs work in a transaction of its own (tpb), committed after it.
  template <class F>
  void RunCommitted(const unsigned char* tpb, unsigned length, F&& work);
  Firebird::ITransaction* ReadTransaction();
  Firebird::ITransaction* ReadTransactionFor(const PreparedStatement& prepared);
  // Fills prepared.inBuffer from the arguments.
  void FillInput(PreparedStatement& prepared, const std::vector<Argument>& params,
                 Firebird::ITransaction* transaction);
  void Drop();  // releases everything, politely when the attachment still answers

  Firebird::IMaster* master_;
  Firebird::IUtil* util_;
  Firebird::ThrowStatusWrapper status_;
  Firebird::IProvider* provider_ = nullptr;
  Firebird::IAttachment* attachment_ = nullptr;
  Firebird::ITransaction* read_ = nullptr;      // read-only, kept: selects outside a transaction
  Firebird::ITransaction* explicit_ = nullptr;  // StartTransaction .. Commit/Rollback
  std::optional<WrittenRow> written_;           // the first row inserted in explicit_
  AttachmentParams params_;
  std::chrono::steady_clock::time_point attachedAt_;
  bool lost_ = false;

  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  std::unordered_map<std::string, std::unique_ptr<PreparedStatement>, Hash, std::equal_to<>>
      statements_;
};

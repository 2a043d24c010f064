/*
 * Drives one Firebird attachment through the engine's object interfaces. The constructor attaches
 * and registers the object for detaching at exit. Prepare caches statements by their text. Select
 * and Execute run in the explicit transaction, in a read-only transaction kept open between calls,
 * or in a write transaction of their own. Guard turns every FbException into EDatabaseError and,
 * when the link is gone, marks the attachment lost and drops it. CommitFinding settles a commit
 * lost in transit by looking for its first inserted row on a fresh attachment.
 */
#include "platform/data/firebird_attachment.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <set>

#include "platform/data/database_error.h"
#include "platform/rtl/codepage.h"

using namespace Firebird;

namespace {

// With nowait, a conflicting lock fails at once instead of blocking. SelectCommitted uses this
// block too.
const unsigned char kWriteTpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                   isc_tpb_rec_version, isc_tpb_nowait};
// Selects outside an explicit transaction: a read-only read-committed
// transaction holds back no garbage collection, so it is kept open.
const unsigned char kReadTpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                  isc_tpb_rec_version, isc_tpb_nowait};

// The row an insert writes, when it names its table: its bound values but blobs.
std::optional<WrittenRow> RowOf(std::string_view table, const PreparedStatement& prepared,
                                const std::vector<Argument>& params) {
  // Execute's default insertsInto is empty, so no row is kept and a commit lost in transit stays
  // an error.
  if (table.empty()) return std::nullopt;
  WrittenRow row{std::string(table), {}, {}};
  // Bounded by the shorter list, because this runs before FillInput rejects a count mismatch.
  for (size_t i = 0; i < params.size() && i < prepared.inputs.size(); ++i) {
    // Holds compares each kept column with "= ?", and blob and array columns are left out of that
    // comparison.
    if (prepared.inputs[i].type == SQL_BLOB || prepared.inputs[i].type == SQL_ARRAY) continue;
    row.columns.emplace_back(params[i].name);
    // The value is copied, because the Argument only points at it and the row must outlive the
    // call.
    row.values.push_back(*params[i].value);
  }
  // An insert that bound only blobs leaves nothing to look for.
  if (row.columns.empty()) return std::nullopt;
  return row;
}

bool MeansLostAttachment(IStatus* status) {
  const intptr_t* errors = status->getErrors();
  // Reads the status vector two entries at a time and checks only gds codes.
  for (const intptr_t* e = errors; *e != isc_arg_end; e += 2) {
    if (*e != isc_arg_gds) continue;
    switch (e[1]) {
      case isc_network_error:
      case isc_net_read_err:
      case isc_net_write_err:
      case isc_att_shutdown:
      case isc_shutdown:
      case isc_conn_lost:
      case isc_lost_db_connection:
        return true;
    }
  }
  return false;
}

// An attach that found no server, or one that did not answer in time.
bool MeansNoServer(IStatus* status) {
  const intptr_t* errors = status->getErrors();
  for (const intptr_t* e = errors; *e != isc_arg_end; e += 2)
    if (*e == isc_arg_gds && e[1] == isc_connect_reject) return true;
  // A connection-level loss during the attach also counts as no server.
  return MeansLostAttachment(status);
}

std::string NoServerMessage(bool timedOut, int connectTimeoutSeconds) {
  std::string text = "Não foi possível conectar ao servidor de banco de dados";
  // For example, a timeout of 15 gives "... (sem resposta em 15 s).".
  if (timedOut) text += " (sem resposta em " + std::to_string(connectTimeoutSeconds) + " s)";
  return text + ".";
}

bool RefusedAsReadOnly(IStatus* status) {
  const intptr_t* errors = status->getErrors();
  // Only the first code is checked, so the refusal is recognized only when it is the primary
  // error.
  return errors[0] == isc_arg_gds && errors[1] == isc_read_only_trans;
}

bool ContainsMonitoringTable(std::string_view sql) {
  std::string lower(sql);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  // Matches "mon$" in any case, anywhere in the text, including literals.
  return lower.find("mon$") != std::string::npos;
}

EDatabaseError FirebirdError(IUtil* util, IStatus* status, const std::string& codepage) {
  char text[4096];
  util->formatStatus(text, sizeof text, status);
  return EDatabaseError("EFirebirdError", FromCodePage(text, codepage));
}

template <class T>
void Release(T*& object) {
  if (object) object->release();
  object = nullptr;
}

IAttachment* AttachOrCreate(bool create, IProvider* provider, IUtil* util,
                            ThrowStatusWrapper& status, const std::string& name,
                            const std::string& user, const std::string& password,
                            int pageBuffers = 0, int connectTimeoutSeconds = 0) {
  // The builder is disposed on both the normal and the throwing path.
  IXpbBuilder* dpb = util->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
  try {
    if (!user.empty()) dpb->insertString(&status, isc_dpb_user_name, user.c_str());
    if (!password.empty()) dpb->insertString(&status, isc_dpb_password, password.c_str());
    if (connectTimeoutSeconds > 0)
      dpb->insertInt(&status, isc_dpb_connect_timeout, connectTimeoutSeconds);
    // Only an engine that gives each attachment its own cache (SuperClassic) takes it.
    if (pageBuffers > 0) dpb->insertInt(&status, isc_dpb_num_buffers, pageBuffers);
    const unsigned length = dpb->getBufferLength(&status);
    const unsigned char* buffer = dpb->getBuffer(&status);
    // Create is the only caller that passes true, and it passes no page buffers or timeout.
    IAttachment* attachment = create
                                  ? provider->createDatabase(&status, name.c_str(), length, buffer)
                                  : provider->attachDatabase(&status, name.c_str(), length, buffer);
    dpb->dispose();
    return attachment;
  } catch (...) {
    dpb->dispose();
    throw;
  }
}

// Attachments still alive when the process exits are detached before the
// engine shuts down (it logs an unclean shutdown otherwise).
// Never destroyed: static destructors may still detach after exit handlers ran.
std::mutex& liveMutex = *new std::mutex;
std::set<FirebirdAttachment*>& live = *new std::set<FirebirdAttachment*>;

}  // namespace

// Called through atexit. Each attachment is dropped and marked lost, so Guard then throws without
// touching the engine, and the destructor's Drop finds only null handles.
void FirebirdAttachment::DetachAllAtExit() {
  std::lock_guard lock(liveMutex);
  for (FirebirdAttachment* attachment : live) {
    attachment->Drop();
    attachment->lost_ = true;
  }
}

FirebirdAttachment::FirebirdAttachment(AttachmentParams params)
    : master_(fb_get_master_interface()),
      util_(master_->getUtilInterface()),
      status_(master_->getStatus()),
      params_(std::move(params)),
      attachedAt_(std::chrono::steady_clock::now()) {
  try {
    // Converting empty text checks that the code page name is known before anything is attached.
    // The destructor does not run when the constructor throws, so the status is disposed here.
    ToCodePage("", params_.codepage);
  } catch (const std::invalid_argument& e) {
    status_.dispose();
    throw EDatabaseError("EDatabaseError", std::string("Cannot connect: ") + e.what());
  }
  provider_ = master_->getDispatcher();
  // For example, with a connectTimeout of 10, a failure after 10.2 s counts as timed out. A limit
  // of 0 never does.
  const auto start = std::chrono::steady_clock::now();
  try {
    attachment_ = AttachOrCreate(false, provider_, util_, status_, params_.name, params_.user,
                                 params_.password, params_.pageBuffers, params_.connectTimeout);
  } catch (const FbException& e) {
    EDatabaseError error = FirebirdError(util_, e.getStatus(), params_.codepage);
    if (MeansNoServer(e.getStatus())) {
      const int limit = params_.connectTimeout;
      const bool timedOut =
          limit > 0 && std::chrono::steady_clock::now() - start >= std::chrono::seconds(limit);
      const std::string noServer = NoServerMessage(timedOut, limit);
      // Keeps the class name. The message is the Portuguese line, then the engine's text on the
      // next line, and the short line is also passed alone.
      error = EDatabaseError(error.ClassName(), noServer + "\r\n" + error.Message(), noServer);
    }
    provider_->release();
    status_.dispose();
    throw error;
  }
  // Registered only after a successful attach, so the exit handler only sees objects that own an
  // attachment.
  std::lock_guard lock(liveMutex);
  live.insert(this);
  static std::once_flag registered;  // after the engine's own exit handler, so it runs first
  // call_once registers the handler once per process, whatever the number of attachments.
  std::call_once(registered, [] { std::atexit(DetachAllAtExit); });
}

FirebirdAttachment::~FirebirdAttachment() {
  {
    // Erased before Drop, so the exit handler never reaches an object being destroyed.
    std::lock_guard lock(liveMutex);
    live.erase(this);
  }
  Drop();
  provider_->release();
  status_.dispose();
}

void FirebirdAttachment::Create(const std::string& path) {
  IMaster* master = fb_get_master_interface();
  ThrowStatusWrapper status(master->getStatus());
  IProvider* provider = master->getDispatcher();
  try {
    IAttachment* attachment =
        AttachOrCreate(true, provider, master->getUtilInterface(), status, path, "", "");
    attachment->detach(&status);
  } catch (const FbException& e) {
    // No parameters name a code page here, so the engine's text is read as WIN1252.
    EDatabaseError error = FirebirdError(master->getUtilInterface(), e.getStatus(), "WIN1252");
    provider->release();
    status.dispose();
    throw error;
  }
  provider->release();
  status.dispose();
}

// Statements go first, then transactions, then the attachment that owns them all. When a call
// throws because the engine no longer answers, the object is only released locally.
void FirebirdAttachment::Drop() {
  const auto politely = [&](auto* object, auto&& call) {
    if (!object) return;
    try {
      call(object);
    } catch (const FbException&) {
      object->release();
    }
  };
  for (auto& [sql, prepared] : statements_) {
    politely(prepared->statement, [&](IStatement* s) { s->free(&status_); });
    Release(prepared->input);
    Release(prepared->output);
  }
  statements_.clear();
  politely(explicit_, [&](ITransaction* t) { t->rollback(&status_); });
  written_.reset();
  politely(read_, [&](ITransaction* t) { t->commit(&status_); });
  politely(attachment_, [&](IAttachment* a) { a->detach(&status_); });
  // Cleared, so a later Drop, from the destructor after loss or exit, does nothing.
  explicit_ = read_ = nullptr;
  attachment_ = nullptr;
}

template <class F>
auto FirebirdAttachment::Guard(F&& work) -> decltype(work()) {
  // A lost attachment has null handles, so no call reaches the engine.
  if (lost_) throw EDatabaseError("EDatabaseError", "The connection to the database was lost");
  try {
    return work();
  } catch (const FbException& e) {
    EDatabaseError error = FirebirdError(util_, e.getStatus(), params_.codepage);
    bool lost = MeansLostAttachment(e.getStatus());
    if (!lost) {
      // Over the network a killed attachment may first show as another error.
      try {
        // A ping that fails confirms the loss, and its message replaces the first one.
        attachment_->ping(&status_);
      } catch (const FbException& ping) {
        lost = true;
        error = FirebirdError(util_, ping.getStatus(), params_.codepage);
      }
    }
    if (lost) {
      lost_ = true;
      Drop();
    }
    throw error;
  }
}

void FirebirdAttachment::Abandon(ITransaction* transaction) {
  try {
    // If the rollback itself fails, only the local handle is released. Callers rethrow their own
    // exception afterwards.
    transaction->rollback(&status_);
  } catch (const FbException&) {
    transaction->release();
  }
}

template <class F>
void FirebirdAttachment::RunCommitted(const unsigned char* tpb, unsigned length, F&& work) {
  ITransaction* transaction = attachment_->startTransaction(&status_, length, tpb);
  try {
    work(transaction);
    transaction->commit(&status_);
  } catch (...) {
    Abandon(transaction);
    throw;
  }
}

template <class F>
void FirebirdAttachment::Write(F&& work, std::optional<WrittenRow> row) {
  // Stays null when work runs in explicit_, and that choice decides whether a commit follows.
  ITransaction* own = nullptr;
  Guard([&] {
    if (explicit_) return work(explicit_);
    own = attachment_->startTransaction(&status_, sizeof kWriteTpb, kWriteTpb);
    try {
      work(own);
    } catch (...) {
      Abandon(own);
      throw;
    }
  });
  if (!own) {
    // Only the first insert is kept. After three inserts in an explicit transaction, written_
    // holds the first one's row until Commit.
    if (row && !written_) written_ = std::move(row);
    return;
  }
  // The commit runs in a Guard of its own, so a lost commit can still be settled by looking for
  // the row.
  CommitFinding(std::move(row), [&] {
    try {
      own->commit(&status_);
    } catch (...) {
      Abandon(own);
      throw;
    }
  });
}

template <class F>
void FirebirdAttachment::CommitFinding(std::optional<WrittenRow> row, F&& commit) {
  try {
    Guard(commit);
  } catch (const EDatabaseError&) {
    // Swallowed only when the attachment was lost, a row is known, and a fresh attachment finds
    // it. Every other failure propagates.
    if (!lost_ || !row || !Stored(*row)) throw;
  }
}

bool FirebirdAttachment::Stored(const WrittenRow& row) const {
  try {
    // Any EDatabaseError, from attaching or querying, leaves the outcome unknown, so the result is
    // false. The fresh attachment is destroyed on return.
    FirebirdAttachment fresh(params_);
    return fresh.Holds(row);
  } catch (const EDatabaseError&) {
    return false;
  }
}

bool FirebirdAttachment::Holds(const WrittenRow& row) {
  std::string sql = "select 1 from " + row.table + " where ";
  std::vector<Argument> params;
  for (size_t i = 0; i < row.columns.size(); ++i) {
    const bool null = std::holds_alternative<std::monostate>(row.values[i]);
    // A null value needs "is null", because "= null" matches nothing. For example, ID=7 and
    // NAME=null give "select 1 from T where ID = ? and NAME is null" with one parameter.
    sql += (i ? " and " : "") + row.columns[i] + (null ? " is null" : " = ?");
    if (!null) params.push_back({row.columns[i], &row.values[i]});
  }
  PreparedStatement& prepared = Prepare(sql);
  // Without record versions and waiting: a row of a transaction that the
  // server has not ended yet is waited for, not passed over.
  const int wait = params_.connectTimeout > 0 ? params_.connectTimeout : 10;
  // The lock timeout is a 4-byte little-endian value after its length byte. Only the low two bytes
  // come from wait, so 300 gives 0x2C, 0x01, 0, 0.
  const unsigned char tpb[] = {isc_tpb_version3,
                               isc_tpb_read,
                               isc_tpb_read_committed,
                               isc_tpb_no_rec_version,
                               isc_tpb_wait,
                               isc_tpb_lock_timeout,
                               4,
                               static_cast<unsigned char>(wait & 0xff),
                               static_cast<unsigned char>((wait >> 8) & 0xff),
                               0,
                               0};
  bool found = false;
  Guard([&] {
    RunCommitted(tpb, sizeof tpb, [&](ITransaction* transaction) {
      ReadRows(prepared, params, transaction,
               [&](const MessageContext&, const unsigned char*) { found = true; });
    });
  });
  return found;
}

// Does not use Guard, so a dead attachment gives false rather than an exception.
bool FirebirdAttachment::Alive() {
  if (lost_) return false;
  try {
    attachment_->ping(&status_);
    return true;
  } catch (const FbException&) {
    lost_ = true;
    Drop();
    return false;
  }
}

void FirebirdAttachment::EndReadTransaction() {
  if (!read_) return;
  Guard([&] { read_->commit(&status_); });
  // Reached only when the commit succeeded. On loss, Drop has already cleared read_.
  read_ = nullptr;
}

// The monitoring tables are seen as of a transaction's start: outside an
// explicit transaction they are read in a new one, so that they show the present.
ITransaction* FirebirdAttachment::ReadTransactionFor(const PreparedStatement& prepared) {
  // Committing the kept read transaction makes ReadTransaction start a new one, with a new
  // snapshot of the monitoring tables.
  if (prepared.monitoring && !explicit_ && read_) {
    read_->commit(&status_);
    read_ = nullptr;
  }
  return ReadTransaction();
}

ITransaction* FirebirdAttachment::ReadTransaction() {
  if (explicit_) return explicit_;
  // Started lazily and kept open across calls, until EndReadTransaction, ReadTransactionFor or
  // Drop ends it.
  if (!read_) read_ = attachment_->startTransaction(&status_, sizeof kReadTpb, kReadTpb);
  return read_;
}

PreparedStatement& FirebirdAttachment::Prepare(std::string_view sql) {
  // The transparent hash finds the text without building a std::string. The key is the original
  // text, not the converted one.
  if (auto it = statements_.find(sql); it != statements_.end()) return *it->second;
  return Guard([&]() -> PreparedStatement& {
    auto prepared = std::make_unique<PreparedStatement>();
    // Literals in the text travel in the database's code page, like bound texts.
    const std::string text = ToCodePage(sql, params_.codepage);
    prepared->statement =
        attachment_->prepare(&status_, ReadTransaction(), static_cast<unsigned>(text.size()),
                             text.data(), SQL_DIALECT_V6, IStatement::PREPARE_PREFETCH_METADATA);
    try {
      prepared->input = prepared->statement->getInputMetadata(&status_);
      prepared->output = prepared->statement->getOutputMetadata(&status_);
      prepared->inputs = DescribeSlots(status_, prepared->input);
      prepared->outputs = DescribeSlots(status_, prepared->output);
      prepared->inputLength = prepared->input->getMessageLength(&status_);
      prepared->outputLength = prepared->output->getMessageLength(&status_);
      const unsigned type = prepared->statement->getType(&status_);
      prepared->select =
          type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;
      prepared->deletes = type == isc_info_sql_stmt_delete;
      prepared->monitoring = ContainsMonitoringTable(sql);
    } catch (...) {
      Release(prepared->input);
      Release(prepared->output);
      prepared->statement->release();
      throw;
    }
    // Each statement is held by unique_ptr, so the returned reference stays valid when the map
    // rehashes.
    return *statements_.emplace(std::string(sql), std::move(prepared)).first->second;
  });
}

void FirebirdAttachment::FillInput(PreparedStatement& prepared, const std::vector<Argument>& params,
                                   ITransaction* transaction) {
  // For example, a statement with 2 inputs given 3 arguments reports "The statement takes 2
  // parameters, 3 given".
  if (params.size() != prepared.inputs.size())
    throw EDatabaseError("EDatabaseError",
                         "The statement takes " + std::to_string(prepared.inputs.size()) +
                             " parameters, " + std::to_string(params.size()) + " given");
  std::vector<unsigned char>& buffer = prepared.inBuffer;
  // The whole message is zeroed before any slot is written.
  buffer.assign(prepared.inputLength, 0);
  const MessageContext context{status_, util_, attachment_, transaction, params_.codepage};
  for (size_t i = 0; i < params.size(); ++i)
    WriteSlot(context, prepared.inputs[i], *params[i].value, buffer.data(), params[i].name);
}

void FirebirdAttachment::ReadRows(PreparedStatement& prepared, const std::vector<Argument>& params,
                                  ITransaction* transaction, const RowReader& row) {
  FillInput(prepared, params, transaction);
  unsigned char* input = prepared.inBuffer.data();
  std::vector<unsigned char>& output = prepared.outBuffer;
  output.resize(prepared.outputLength);
  IResultSet* cursor = prepared.statement->openCursor(&status_, transaction, prepared.input, input,
                                                      prepared.output, 0);
  const MessageContext context{status_, util_, attachment_, transaction, params_.codepage};
  try {
    while (cursor->fetchNext(&status_, output.data()) == IStatus::RESULT_OK)
      row(context, output.data());
    cursor->close(&status_);
  } catch (...) {
    // On failure the cursor is released without being closed.
    cursor->release();
    throw;
  }
}

void FirebirdAttachment::Select(PreparedStatement& prepared, const std::vector<Argument>& params,
                                const RowReader& row) {
  // Uses explicit_ when one is open, otherwise the kept read transaction, renewed first for
  // monitoring queries.
  Guard([&] { ReadRows(prepared, params, ReadTransactionFor(prepared), row); });
}

void FirebirdAttachment::SelectCommitted(PreparedStatement& prepared,
                                         const std::vector<Argument>& params,
                                         const RowReader& row) {
  Guard([&] {
    // Runs in a write transaction committed at once, even while explicit_ is open.
    RunCommitted(kWriteTpb, sizeof kWriteTpb,
                 [&](ITransaction* transaction) { ReadRows(prepared, params, transaction, row); });
  });
}

uint64_t FirebirdAttachment::Execute(PreparedStatement& prepared,
                                     const std::vector<Argument>& params,
                                     std::string_view insertsInto) {
  uint64_t changed = 0;
  const auto run = [&](ITransaction* transaction) {
    FillInput(prepared, params, transaction);
    unsigned char* input = prepared.inBuffer.data();
    std::vector<unsigned char>& output = prepared.outBuffer;
    output.resize(prepared.outputLength);
    if (prepared.select) {  // rows are run through and dropped
      IResultSet* cursor = prepared.statement->openCursor(&status_, transaction, prepared.input,
                                                          input, prepared.output, 0);
      while (cursor->fetchNext(&status_, output.data()) == IStatus::RESULT_OK) {
      }
      // The rows are fetched through to the end so the statement runs completely before its
      // affected count is read.
      cursor->close(&status_);
    } else {
      prepared.statement->execute(&status_, transaction, prepared.input, input, prepared.output,
                                  output.data());
    }
    changed = prepared.statement->getAffectedRecords(&status_);
  };
  // Every commit of a write transaction is a write to disk, and so is every
  // transaction start in SuperClassic. The engine refuses a read-only
  // transaction's first change before making it, so a statement that does
  // change rows is tried in the read transaction and run again in a write one.
  if (!explicit_ && (prepared.select || prepared.deletes)) {
    bool refused = false;
    // The inner catch handles the read-only refusal before Guard sees it, so it is neither turned
    // into an error nor taken as a loss.
    Guard([&] {
      try {
        run(ReadTransactionFor(prepared));
      } catch (const FbException& e) {
        if (!RefusedAsReadOnly(e.getStatus())) throw;
        refused = true;
      }
    });
    if (!refused) return changed;
  }
  // RowOf is evaluated before Write runs, and changed is reset by run on the retry.
  Write(run, RowOf(insertsInto, prepared, params));
  return changed;
}

void FirebirdAttachment::ExecuteImmediate(std::string_view sql) {
  // Converted to the code page and run without being cached. No row is passed, so a commit lost in
  // transit stays an error.
  const std::string text = ToCodePage(sql, params_.codepage);
  Write([&](ITransaction* transaction) {
    attachment_->execute(&status_, transaction, static_cast<unsigned>(text.size()), text.data(),
                         SQL_DIALECT_V6, nullptr, nullptr, nullptr, nullptr);
  });
}

void FirebirdAttachment::StartTransaction() {
  // Only one explicit transaction is allowed at a time.
  if (explicit_) throw EDatabaseError("EDatabaseError", "A transaction is already active");
  Guard([&] { explicit_ = attachment_->startTransaction(&status_, sizeof kWriteTpb, kWriteTpb); });
  written_.reset();
}

void FirebirdAttachment::Commit() {
  if (!explicit_) return;
  // When a lost commit is settled, Drop has already cleared explicit_, so clearing it again is
  // harmless.
  CommitFinding(written_, [&] { explicit_->commit(&status_); });
  explicit_ = nullptr;
  written_.reset();
}

void FirebirdAttachment::CommitRetaining() {
  if (!explicit_) return;
  // explicit_ stays open, and written_ is reset so the next insert is recorded anew.
  CommitFinding(written_, [&] { explicit_->commitRetaining(&status_); });
  written_.reset();
}

void FirebirdAttachment::Rollback() {
  if (!explicit_) return;
  Guard([&] { explicit_->rollback(&status_); });
  explicit_ = nullptr;
  written_.reset();
}

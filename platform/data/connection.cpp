/*
 * TFDConnection keeps its parameters as a case-insensitive list and connects lazily. Attachment()
 * builds the parameter set afresh and takes an attachment from AttachmentPool under this
 * connection's owner number; queries, ExecSQL and the transaction calls all go through it. Close
 * commits and then gives the attachment back to the pool. TTransactionScope pairs StartTransaction
 * with either Commit or a rollback on scope exit.
 */
#include "platform/data/connection.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstdlib>

#include "platform/data/attachment_pool.h"
#include "platform/data/firebird_attachment.h"
#include "platform/data/query.h"
#include "platform/rtl/environment.h"

namespace {

bool SameText(std::string_view a, std::string_view b) {
  // The four-iterator std::equal also compares lengths, so "Data" never matches "Database".
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

TFDConnection::TFDConnection() : owner_(AttachmentPool::NewOwner()) {}

TFDConnection::~TFDConnection() = default;

void TFDConnection::Param(std::string_view name, std::string value) {
  for (auto& [key, current] : params_)
    if (SameText(key, name)) {
      current = std::move(value);
      return;
    }
  params_.emplace_back(std::string(name), std::move(value));
}

std::string TFDConnection::Param(std::string_view name) const {
  for (const auto& [key, value] : params_)
    if (SameText(key, name)) return value;
  return "";
}

std::string TFDConnection::CodePage() const {
  std::string codepage = Param("CodePage");
  if (codepage.empty()) codepage = GetEnvironmentVariable("TRAMONDA_DB_CODEPAGE", "");
  return codepage.empty() ? "WIN1252" : codepage;
}

int TFDConnection::NumberParam(std::string_view name, const char* variable,
                               int fallback) const {
  const std::string value = Param(name);
  // std::atoi gives 0 for text without leading digits, and a set parameter wins over the
  // environment even then.
  if (!value.empty()) return std::atoi(value.c_str());
  return static_cast<int>(GetEnvironmentNumber(variable, fallback));
}

FirebirdAttachment& TFDConnection::Attachment() {
  const auto now = std::chrono::steady_clock::now();
  // A database server that went away and came back while the attachment sat
  // idle has left it dead: found before the waiter's next step runs on it, the
  // step runs on a new one. Inside a transaction nothing is swapped: its work
  // would be lost unseen.
  if (attachment_ && !attachment_->InTransaction() && now - lastUse_ > kCheckAliveAfterIdle)
    attachment_->Alive();
  lastUse_ = now;
  // Alive() above, or an earlier failure, may have marked it lost; destroying it here makes the
  // next lines take another one.
  if (attachment_ && attachment_->Lost()) attachment_.reset();
  // The parameters are read at each connect, so a Param change takes effect only once the
  // attachment is dropped or given back.
  if (!attachment_)
    attachment_ = AttachmentPool::Take(
        {AttachmentString(Param("Database"), Param("Server"), Param("Port"), Param("Protocol")),
         Param("User_Name"), Param("Password"), CodePage(),
         NumberParam("PageBuffers", "TRAMONDA_DB_PAGE_BUFFERS", kDefaultPageBuffers),
         NumberParam("ConnectTimeout", "TRAMONDA_DB_CONNECT_TIMEOUT", 10)},
        owner_);
  return *attachment_;
}

void TFDConnection::Open() { Attachment(); }

void TFDConnection::Close() {
  // A failed commit still gives the attachment up: the pool detaches one left
  // lost or in its transaction, rolling that back.
  struct GiveBack {
    TFDConnection& connection;
    ~GiveBack() {
      // Runs even when the commit below throws. Queries are closed before the attachment moves to
      // the pool, and Give drops a null or lost one.
      for (TFDQuery* query : connection.queries_) query->Close();
      AttachmentPool::Give(std::move(connection.attachment_), connection.owner_);
    }
  } giveBack{*this};
  if (Connected()) attachment_->Commit();
}

void TFDConnection::DetachIdle(const std::string& database) { AttachmentPool::DetachIdle(database); }

bool TFDConnection::Connected() const { return attachment_ && !attachment_->Lost(); }

void TFDConnection::Commit() { Attachment().Commit(); }

void TFDConnection::CommitRetaining() { Attachment().CommitRetaining(); }

void TFDConnection::Rollback() {
  // Unlike Commit, this never connects just to roll back.
  if (Connected()) attachment_->Rollback();
}

void TFDConnection::StartTransaction() { Attachment().StartTransaction(); }

bool TFDConnection::InTransaction() const { return Connected() && attachment_->InTransaction(); }

std::string TFDConnection::AttachmentString(std::string_view database, std::string_view server,
                                            std::string_view port, std::string_view protocol) {
  const std::string path(database);
  if (SameText(protocol, "NetBEUI"))
    return "\\\\" + std::string(server) + "@" + std::string(port) + "\\" + path;
  if (SameText(protocol, "SPX")) return std::string(server) + "@" + path;
  if (!server.empty()) return std::string(server) + "/" + std::string(port) + ":" + path;
  return path;
}

void TFDConnection::CreateDatabase(const std::string& path) { FirebirdAttachment::Create(path); }

void TFDConnection::ExecSQL(std::string_view sql) { Attachment().ExecuteImmediate(sql); }

TTransactionScope::TTransactionScope(TFDConnection& connection) : connection_(connection) {
  connection_.StartTransaction();
}

TTransactionScope::~TTransactionScope() {
  if (committed_) return;
  // A destructor must not throw, so a rollback failure is swallowed.
  try {
    connection_.Rollback();
  } catch (const std::exception&) {  // a lost connection has nothing left to roll back
  }
}

void TTransactionScope::Commit() {
  connection_.Commit();
  // Set only after a successful commit, so a commit that throws still rolls back when the scope
  // ends.
  committed_ = true;
}

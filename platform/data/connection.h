#pragma once
// A connection to one Firebird database, named by its parameters. Connects on
// demand (the Open of a query, ExecSQL, Commit); an attachment left idle a
// while is checked before its next use outside a transaction, and a dead one
// is replaced. Every statement run outside an explicit transaction is
// committed on its own; transactions are read committed, record version,
// write, nowait. Used by one thread at a time; its queries must be destroyed
// before it. Failures throw EDatabaseError.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class FirebirdAttachment;
class TFDQuery;

class TFDConnection {
 public:
  TFDConnection();
  // Rolls back an explicit transaction and detaches: an ended session leaves no
  // attachment behind.
  ~TFDConnection();
  TFDConnection(const TFDConnection&) = delete;
  TFDConnection& operator=(const TFDConnection&) = delete;

  // Named parameters: "DriverID", "User_Name", "Password", "Database", "Server",
  // "Port", "Protocol", "CodePage" (default: environment TRAMONDA_DB_CODEPAGE,
  // else "WIN1252"), "ConnectTimeout" (seconds an attach over the network waits
  // for the server; default: environment TRAMONDA_DB_CONNECT_TIMEOUT, else 10),
  // "PageBuffers" (pages of an embedded SuperClassic attachment's own page
  // cache; default: environment TRAMONDA_DB_PAGE_BUFFERS, else
  // kDefaultPageBuffers). Names compared without case. Param("X") is "" when
  // unset. A change applies at the next connect.
  void Param(std::string_view name, std::string value);
  std::string Param(std::string_view name) const;
  // The code page texts travel in (the "CodePage" parameter or its default).
  std::string CodePage() const;

  static constexpr int kDefaultPageBuffers = 50;  // the least the engine takes

  // Connects: an idle attachment with the same parameters from the pool
  // (attachment_pool.h) when one still answers, else a new one; nothing when
  // already connected.
  void Open();
  // Commits an open transaction, closes every query (statements kept) and
  // gives the attachment back to the pool; when the commit throws, the queries
  // are closed and the attachment dropped all the same.
  void Close();
  bool Connected() const;

  void
  Commit();  // commits the explicit transaction; connects first when closed (nothing to commit)
  void CommitRetaining();
  void Rollback();
  // Explicit transaction: statements are not committed until Commit or Rollback.
  void StartTransaction();
  bool InTransaction() const;

  // The Firebird attachment string from the four settings.
  static std::string AttachmentString(std::string_view database, std::string_view server,
                                      std::string_view port, std::string_view protocol);
  // A new empty database file (embedded engine); for the db tool and tests.
  static void CreateDatabase(const std::string& path);
  void ExecSQL(std::string_view sql);  // one statement without parameters (DDL for the db tool)
  // Detaches the pooled idle attachments to that database (about to be removed).
  static void DetachIdle(const std::string& database);

 private:
  friend class TFDQuery;
  FirebirdAttachment& Attachment();  // connects on demand
  // The named parameter as a number, else the environment variable, else fallback.
  int NumberParam(std::string_view name, const char* variable, int fallback) const;

  std::vector<std::pair<std::string, std::string>> params_;
  std::unique_ptr<FirebirdAttachment> attachment_;
  // An attachment unused this long is asked whether it still answers before its next use.
  static constexpr std::chrono::seconds kCheckAliveAfterIdle{1};
  std::chrono::steady_clock::time_point lastUse_;
  const uint64_t owner_;  // to the attachment pool: whose attachment comes back
  std::vector<TFDQuery*> queries_;  // registered by each query's lifetime
};

// Starts an explicit transaction; rolls it back on scope exit unless Commit()
// was called (all-or-nothing work).
class TTransactionScope {
 public:
  explicit TTransactionScope(TFDConnection& connection);
  ~TTransactionScope();
  TTransactionScope(const TTransactionScope&) = delete;
  TTransactionScope& operator=(const TTransactionScope&) = delete;
  void Commit();

 private:
  TFDConnection& connection_;
  bool committed_ = false;
};

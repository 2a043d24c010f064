#pragma once
// A connection to one Firebird database, named by its parameters. Connects on
// demand (the Open of a query, ExecSQL, Commit). Every statement run outside
// an explicit transaction is committed on its own; transactions are read
// committed, record version, write, nowait. Used by one thread at a time; its
// queries must be destroyed before it. Failures throw EDatabaseError.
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
  ~TFDConnection();  // detaches if connected
  TFDConnection(const TFDConnection&) = delete;
  TFDConnection& operator=(const TFDConnection&) = delete;

  // Named parameters: "DriverID", "User_Name", "Password", "Database", "Server",
  // "Port", "Protocol", "CodePage" (default: environment TRAMONDA_DB_CODEPAGE,
  // else "WIN1252"), "ConnectTimeout" (seconds an attach over the network waits
  // for the server; default: environment TRAMONDA_DB_CONNECT_TIMEOUT, else 10).
  // Names compared without case. Param("X") is "" when unset.
  // A change applies at the next connect.
  void Param(std::string_view name, std::string value);
  std::string Param(std::string_view name) const;

  void Open();   // connects; nothing when already connected
  void Close();  // commits an open transaction, closes every query (statements kept), detaches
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

 private:
  friend class TFDQuery;
  FirebirdAttachment& Attachment();  // connects on demand
  std::string CodePage() const;
  int ConnectTimeout() const;

  std::vector<std::pair<std::string, std::string>> params_;
  std::unique_ptr<FirebirdAttachment> attachment_;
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

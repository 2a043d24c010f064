#pragma once
// Adds one unsent item of a table (mercesperawebtemp) with its item number and
// print place. The steps run in order; a caller may run steps of its own
// between them. The row is written in one transaction: until Gravar()
// returns, nothing of it stays (destroying the operation earlier rolls back).
#include <string>

#include "platform/data/connection.h"

class TUniMainModule;

struct TItemPedido {
  std::string Mesa;
  std::string Produto;  // CDMRC
  std::string Descricao;
  double Quantidade = 0;
  double Unitario = 0;
  std::string Complemento;
  int CodGrade = 0;
  std::string DescricaoGrade;
  std::string Adc2;
  std::string Garcom;
};

class GravarItemPedido {
 public:
  explicit GravarItemPedido(TUniMainModule& dm);

  // The table's next item number into iItem: after its unsent rows, else its booked ones, else 1.
  int NumeroItem(const std::string& mesa);
  // Inserts and posts the row with item number iItem and the product's print place.
  void InserirLinha(const TItemPedido& item);
  // Commits the row.
  void Gravar();
  // The outcome: "Produto gravado com Sucesso!", then iComplemento cleared.
  void Sucesso();
  // The outcome after a failure of any step: "ERRO - Registro não Gravado!".
  static void Falha();

 private:
  TUniMainModule& dm_;
  TTransactionScope transaction_;
};

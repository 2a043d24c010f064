/*
 * Writes one order item for a table in steps, through the session module's shared queries.
 * NumeroItem puts the item number into the module's iItem, and InserirLinha posts the row under
 * that number with the product's print place, so NumeroItem must run first. Gravar commits the
 * transaction held since construction, and Sucesso or Falha report the outcome.
 */
#include "screens/GravarItemPedido.h"

#include "platform/rtl/datetime.h"
#include "platform/web/toolkit/dialogs.h"
#include "session/MainModule.h"

// The transaction scope on the module's connection begins when the operation is constructed.
GravarItemPedido::GravarItemPedido(TUniMainModule& dm) : dm_(dm), transaction_(dm.Conexao) {}

int GravarItemPedido::NumeroItem(const std::string& mesa) {
  dm_.Query->Close();
  dm_.Query->SQL(
      "select max(item) as item from mercesperawebtemp where mesa = cast(:mesa as varchar(8191))");
  dm_.Query->ParamByName("mesa").AsString(mesa);
  dm_.Query->Open();
  // When the table has no unsent items (a null or zero maximum), the lookup falls back to its
  // booked items in mercespera.
  if (dm_.Query->FieldByName("item").IsNull() || dm_.Query->FieldByName("item").AsInteger() == 0) {
    dm_.Query->Close();
    dm_.Query->SQL(
        "select max(item) as item from mercespera where mesa = cast(:mesa as varchar(8191))");
    dm_.Query->ParamByName("mesa").AsString(mesa);
    dm_.Query->Open();
  }
  const int ultimo = dm_.Query->FieldByName("item").AsInteger();
  // The next number follows the highest one found: a maximum of 4 gives 5, and 0 gives 1.
  dm_.iItem = ultimo > 0 ? ultimo + 1 : 1;
  dm_.Query->Close();
  return dm_.iItem;
}

void GravarItemPedido::InserirLinha(const TItemPedido& item) {
  TFDQuery& linha = *dm_.qryItensPedido;
  linha.Close();
  linha.Open();
  linha.Insert();
  linha.FieldByName("MESA").AsString(item.Mesa);
  linha.FieldByName("ITEM").AsInteger(dm_.iItem);
  linha.FieldByName("CDMRC").AsString(item.Produto);
  linha.FieldByName("DESCRICAO").AsString(item.Descricao);
  linha.FieldByName("QTDE").AsFloat(item.Quantidade);
  linha.FieldByName("UNITARIO").AsFloat(item.Unitario);
  linha.FieldByName("DESCONTO").AsFloat(0);
  linha.FieldByName("COMPLEMENTO").AsString(item.Complemento);
  linha.FieldByName("DATA").AsDateTime(Date());
  linha.FieldByName("HORA").AsDateTime(Time());
  linha.FieldByName("IMPRIMIR").AsInteger(1);
  linha.FieldByName("IMPRESSO").AsInteger(0);
  linha.FieldByName("COD_GRADE").AsInteger(item.CodGrade);
  linha.FieldByName("DESCRICAO_GRADE").AsString(item.DescricaoGrade);
  linha.FieldByName("ADC1").AsString("");
  linha.FieldByName("ADC2").AsString(item.Adc2);
  linha.FieldByName("ADC3").AsString("");

  dm_.qry->SQL(
      "select mercad.cdsgrup as subgrupo,localimpressao from mercad"
      " left join subgrupo on subgrupo.cdsgrupo = mercad.cdsgrup"
      " where mercad.cdmrc = cast(:cdmrc as varchar(8191))");
  dm_.qry->ParamByName("cdmrc").AsString(item.Produto);
  dm_.qry->Open();
  // The print place comes from the product's subgroup; a product with no subgroup gets a null
  // place from the left join.
  linha.FieldByName("IMPRESSORA").AsString(dm_.qry->FieldByName("localimpressao").AsString());

  linha.FieldByName("GARCOM").AsString(item.Garcom);
  linha.Post();
}

void GravarItemPedido::Gravar() {
  dm_.Query->Close();
  dm_.qry->Close();
  // Both helper queries are closed before the commit, and the web items query is closed after it.
  transaction_.Commit();
  dm_.qryItensWeb->Close();
}

void GravarItemPedido::Sucesso() {
  ShowMessage("Produto gravado com Sucesso!");
  // Sucesso commits the shared connection again and clears the typed complement for the next item.
  dm_.Conexao.Commit();
  dm_.iComplemento = "";
}

void GravarItemPedido::Falha() { ShowMessage("ERRO - Registro não Gravado!"); }

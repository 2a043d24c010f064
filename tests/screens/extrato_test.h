#pragma once
// The fixture of the statement and open-tables tests: booked items and
// print-queue rows written straight into the database, the two roads to a
// statement, and the process's separators set for a test and put back after.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/format_settings.h"
#include "tests/screens/pedido_test.h"

class ExtratoTest : public PedidoTest {
 protected:
  ~ExtratoTest() override { SetFormatSettings(saved_); }

  // The separators of a locale the machine has (scripts/install-deps.sh generates pt_BR.UTF-8).
  static void Locale(const char* name, char decimal) {
    const TFormatSettings settings = FormatSettingsOfLocale(name);
    ASSERT_EQ(settings.DecimalSeparator, decimal)
        << name << " is not installed: run scripts/install-deps.sh";
    SetFormatSettings(settings);
  }

  struct Booked {
    int item;
    std::string cdmrc;
    std::string descrmerc = "PRODUTO";
    double qtde = 1;
    double prvenda = 10;
    double desconto = 0;
  };
  void Reservado(const std::string& mesa, const Booked& i) {
    db.Exec(
        "insert into mercespera (mesa, item, cdmrc, descrmerc, qtde, prvenda, desconto)"
        " values (:mesa, :item, :cdmrc, :descrmerc, :qtde, :prvenda, :desconto)",
        {{"mesa", mesa},
         {"item", int64_t{i.item}},
         {"cdmrc", i.cdmrc},
         {"descrmerc", i.descrmerc},
         {"qtde", i.qtde},
         {"prvenda", i.prvenda},
         {"desconto", i.desconto}});
  }
  struct Queued {
    int item;
    std::string cdmrc;
    std::string impressora = "COZINHA";
    std::string complemento = "";
    int codGrade = 0;
  };
  // A print-queue row as the confirmation writes it, already printed.
  void NaFila(const std::string& mesa, const Queued& q) {
    db.Exec(
        "insert into mercesperaweb (mesa, item, cdmrc, descricao, qtde, unitario, impressora,"
        " complemento, cod_grade, imprimir, impresso)"
        " values (:mesa, :item, :cdmrc, 'PRODUTO', 1, 10, :impressora, :complemento, :grade, 1, 1)",
        {{"mesa", mesa},
         {"item", int64_t{q.item}},
         {"cdmrc", q.cdmrc},
         {"impressora", q.impressora},
         {"complemento", q.complemento},
         {"grade", int64_t{q.codGrade}}});
  }

  // From the main menu through "Mesas Abertas" and a tap on the table's row.
  static void PelaLista(TestBrowser& b, const std::string& mesa) {
    b.Tap("Mesas Abertas");
    b.TapRow("frmMesasAbertas.UnimDBGrid1", Linha(b, "frmMesasAbertas.UnimDBGrid1", mesa));
  }
  // The index of the first row whose first cell is `first`.
  static int Linha(const TestBrowser& b, const std::string& grid, const std::string& first) {
    const auto rows = b.GridRows(grid);
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i][0] == first) return static_cast<int>(i);
    ADD_FAILURE() << "no row " << first << " in " << grid;
    return 0;
  }
  // A tap on the statement's row of that item (the grid shows products, so find it by the item).
  void TocarItem(TestBrowser& b, int item, const std::string& mesa = "5") {
    const std::string cdmrc = Coluna("mercespera", "cdmrc", item, mesa);
    const std::string descr = Coluna("mercespera", "descrmerc", item, mesa);
    const auto rows = b.GridRows("frmExtrato.UnimDBGrid1");
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i][0] == cdmrc && rows[i][1] == descr)
        return b.TapRow("frmExtrato.UnimDBGrid1", static_cast<int>(i));
    ADD_FAILURE() << "no row of item " << item;
  }
  static bool Aberta(const TestBrowser& b, const std::string& screen) {
    for (const std::string& s : b.Screens())
      if (s == screen) return true;
    return false;
  }

 private:
  const TFormatSettings saved_ = FormatSettings();
};

/*
 * Defines, table by table, the field lists the session's queries declare, using one-letter aliases
 * for the field types. Declare hands each entry of a list to the query's DeclareField in list
 * order. Entries that leave out size or scale get 0 from FieldDeclaration's defaults, as integer,
 * date, time and blob fields do.
 */
#include "session/declared_fields.h"

namespace {
constexpr TFieldType S = TFieldType::String;
constexpr TFieldType I = TFieldType::Integer;
constexpr TFieldType F = TFieldType::Float;
constexpr TFieldType D = TFieldType::Decimal;
constexpr TFieldType B = TFieldType::Blob;
}  // namespace

const FieldList kComisFields = {{"CDCOM", S, 3}, {"CDLOJA", S, 3}, {"NOMECOMIS", S, 40}};

const FieldList kLojaFields = {{"CDLOJA", S, 3}, {"RAZAO", S, 60}, {"FANTASIA", S, 60}};

// An entry such as {"PERCADICIONAL", D, 0, 2} is a Decimal with size 0 and scale 2. A string's
// third value is its width, e.g. MESA holds 40 characters.
const FieldList kCabesperaFields = {
    {"MESA", S, 40},       {"CDCLIE", I},         {"NOME", S, 60},
    {"DIAHORAABERTURA", TFieldType::DateTime},    {"VENDEDOR", S, 3},
    {"USUARIO", S, 10},    {"TERMINAL", S, 3},    {"TOTALVENDA", F},
    {"ENDERECO", S, 40},   {"CPFCNPJ", S, 14},    {"TELEFONE", S, 20},
    {"REF1", S, 40},       {"REF2", S, 40},       {"PERCADICIONAL", D, 0, 2},
    {"QTDCLIENTE", I},     {"ENTREGADOR", S, 20}, {"DIAHORAENTREGA", TFieldType::DateTime},
    {"OBS1", S, 40},       {"OBS2", S, 40},       {"DIAENTREGA", TFieldType::Date},
    {"HORAENTREGA", TFieldType::Time},            {"FORMAPAGTO", S, 20},
};

const FieldList kMercesperaFields = {
    {"MESA", S, 40},     {"ITEM", I},          {"CDMRC", S, 14},         {"DESCRMERC", S, 60},
    {"QTDE", F},         {"PRVENDA", D, 0, 2}, {"DESCONTO", D, 0, 2},    {"OBS1", S, 40},
    {"ICMS", D, 0, 2},   {"ICMSREAL", D, 0, 2}, {"DESCPER", D, 0, 2},    {"DESCONTORATEIO", D, 0, 2},
    {"OBS2", S, 40},     {"TABPRECO", I},      {"UNIDADE", S, 10},       {"QTDEMBALAGEM", F},
};

// The qryItensPedido and qryItensWeb queries share this list, so both tables are declared with
// identical column names, types and widths.
const FieldList kMercesperaWebFields = {
    {"MESA", S, 40},         {"ITEM", I},
    {"CDMRC", S, 14},        {"DESCRICAO", S, 80},
    {"QTDE", F},             {"UNITARIO", D, 0, 2},
    {"DESCONTO", D, 0, 2},   {"COMPLEMENTO", S, 200},
    {"DATA", TFieldType::Date}, {"HORA", TFieldType::Time},
    {"IMPRIMIR", I},         {"IMPRESSO", I},
    {"GARCOM", S, 20},       {"IMPRESSORA", S, 50},
    {"COD_GRADE", I},        {"DESCRICAO_GRADE", S, 50},
    {"ADC1", S, 500},        {"ADC2", S, 500},
    {"ADC3", S, 500},        {"TOTAL", D, 0, 2},
    {"TRANSF_MESA", S, 40},  {"CANCELADO", I},
    {"PRODUZIDO", I},        {"ADEXTRA1", I},
    {"ADEXTRA2", I},         {"ADEXTRA3", I},
    {"PEDIDO", I},           {"SELECIONADO", I},
    {"ADICIONAIS", S, 500},  {"CDMRC_MESTRE", S, 14},
};

const FieldList kClientesFields = {
    {"CDCLIE", I},   {"NOME", S, 60}, {"FANTASIA", S, 60}, {"CELRES", S, 15},
    {"CPF", S, 11},  {"CGC", S, 14},  {"STATUS", S, 1},    {"TIPO", S, 1},
};

// PRVENDA1 carries scale 3 here and in kAdicionalFields, while the mercespera prices above use
// scale 2.
const FieldList kProdutoFields = {
    {"CDMRC", S, 14}, {"DESCRMERC", S, 60}, {"PRVENDA1", D, 0, 3}, {"FOTO", B}};

const FieldList kAdicionalFields = {{"CDMRC", S, 14}, {"DESCRMERC", S, 60}, {"PRVENDA1", D, 0, 3}};

const FieldList kObsFields = {{"MESA", S, 40}, {"OBS1", S, 40}, {"OBS2", S, 40}};

// FieldList is an initializer_list, passed by value without copying its entries; the empty list,
// NewQuery's default, declares nothing.
void Declare(TFDQuery& query, FieldList fields) {
  for (const FieldDeclaration& f : fields) query.DeclareField(f.name, f.type, f.size, f.scale);
}

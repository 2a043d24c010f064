-- The back office's tables that Tramonda reads and writes, as the waiter
-- screens use them. tramonda-createdb runs the statements one at a time:
-- each ends with ";" at the end of a line.

-- Waiters. The same code may exist in two stores.
create table comis (
  CDCOM varchar(3) not null,
  CDLOJA varchar(3) not null,
  NOMECOMIS varchar(40) not null,
  SENHA varchar(10),
  constraint pk_comis primary key (CDCOM, CDLOJA)
);

-- Stores.
create table loja (
  CDLOJA varchar(3) not null,
  RAZAO varchar(60),
  FANTASIA varchar(60),
  constraint pk_loja primary key (CDLOJA)
);

-- Settings: CLIENTESDIVERSOS is the walk-in client a table opens under
-- when no client is chosen.
create table parametros (
  CLIENTESDIVERSOS integer
);

-- Product groups; EXIBERESTAURANTE 1 offers the group to waiters.
create table grupo (
  CDGRUPO varchar(3) not null,
  DESCRGRUPO varchar(40),
  EXIBERESTAURANTE integer,
  constraint pk_grupo primary key (CDGRUPO)
);

-- Product sub-groups; LOCALIMPRESSAO is where their items print.
create table subgrupo (
  CDSGRUPO varchar(3) not null,
  DESCRSGRUPO varchar(40),
  LOCALIMPRESSAO varchar(60),
  constraint pk_subgrupo primary key (CDSGRUPO)
);

-- Products; STATUS "A" for an active one.
create table mercad (
  CDMRC varchar(14) not null,
  DESCRMERC varchar(60),
  PRVENDA1 decimal(18,3),
  FOTO blob sub_type 0,
  STATUS varchar(1),
  CDGRUPO varchar(3),
  CDSGRUP varchar(3),
  constraint pk_mercad primary key (CDMRC)
);

-- Clients; STATUS "A" for an active one, TIPO "F" person or "J" company.
create table clientes (
  CDCLIE integer not null,
  NOME varchar(60) not null,
  FANTASIA varchar(60),
  CELRES varchar(15),
  CPF varchar(11),
  CGC varchar(14),
  STATUS varchar(1),
  TIPO varchar(1),
  constraint pk_clientes primary key (CDCLIE)
);

create generator GEN_CLIENTE;

-- Head rows of the open tables, one per table; MESA is text ("5" is not "05").
create table cabespera (
  MESA varchar(40) not null,
  CDCLIE integer,
  NOME varchar(60),
  DIAHORAABERTURA timestamp,
  VENDEDOR varchar(3),
  USUARIO varchar(10),
  TERMINAL varchar(3),
  TOTALVENDA float,
  ENDERECO varchar(40),
  CPFCNPJ varchar(14),
  TELEFONE varchar(20),
  REF1 varchar(40),
  REF2 varchar(40),
  PERCADICIONAL decimal(18,2),
  QTDCLIENTE integer,
  ENTREGADOR varchar(20),
  DIAHORAENTREGA timestamp,
  OBS1 varchar(40),
  OBS2 varchar(40),
  DIAENTREGA date,
  HORAENTREGA time,
  FORMAPAGTO varchar(20),
  constraint pk_cabespera primary key (MESA)
);

-- Booked items of the open tables.
create table mercespera (
  MESA varchar(40) not null,
  ITEM integer not null,
  CDMRC varchar(14),
  DESCRMERC varchar(60),
  QTDE float,
  PRVENDA decimal(18,2),
  DESCONTO decimal(18,2),
  OBS1 varchar(40),
  ICMS decimal(18,2),
  ICMSREAL decimal(18,2),
  DESCPER decimal(18,2),
  DESCONTORATEIO decimal(18,2),
  OBS2 varchar(40),
  TABPRECO integer,
  UNIDADE varchar(10),
  QTDEMBALAGEM float,
  constraint pk_mercespera primary key (MESA, ITEM)
);

-- Items entered on a phone and not yet confirmed.
create table mercesperawebtemp (
  MESA varchar(40) not null,
  ITEM integer not null,
  CDMRC varchar(14),
  DESCRICAO varchar(80),
  QTDE float,
  UNITARIO decimal(18,2),
  DESCONTO decimal(18,2),
  COMPLEMENTO varchar(200),
  DATA date,
  HORA time,
  IMPRIMIR integer,
  IMPRESSO integer,
  GARCOM varchar(20),
  IMPRESSORA varchar(50),
  COD_GRADE integer,
  DESCRICAO_GRADE varchar(50),
  ADC1 varchar(500),
  ADC2 varchar(500),
  ADC3 varchar(500),
  TOTAL decimal(18,2),
  TRANSF_MESA varchar(40),
  CANCELADO integer,
  PRODUZIDO integer,
  ADEXTRA1 integer,
  ADEXTRA2 integer,
  ADEXTRA3 integer,
  PEDIDO integer,
  SELECIONADO integer,
  ADICIONAIS varchar(500),
  CDMRC_MESTRE varchar(14),
  constraint pk_mercesperawebtemp primary key (MESA, ITEM)
);

-- The print queue: the same columns; the printing side reads it.
create table mercesperaweb (
  MESA varchar(40) not null,
  ITEM integer not null,
  CDMRC varchar(14),
  DESCRICAO varchar(80),
  QTDE float,
  UNITARIO decimal(18,2),
  DESCONTO decimal(18,2),
  COMPLEMENTO varchar(200),
  DATA date,
  HORA time,
  IMPRIMIR integer,
  IMPRESSO integer,
  GARCOM varchar(20),
  IMPRESSORA varchar(50),
  COD_GRADE integer,
  DESCRICAO_GRADE varchar(50),
  ADC1 varchar(500),
  ADC2 varchar(500),
  ADC3 varchar(500),
  TOTAL decimal(18,2),
  TRANSF_MESA varchar(40),
  CANCELADO integer,
  PRODUZIDO integer,
  ADEXTRA1 integer,
  ADEXTRA2 integer,
  ADEXTRA3 integer,
  PEDIDO integer,
  SELECIONADO integer,
  ADICIONAIS varchar(500),
  CDMRC_MESTRE varchar(14),
  constraint pk_mercesperaweb primary key (MESA, ITEM)
);

-- The tables of the dispensing application's database, as Ordilux reads them.
-- Unqualified names: the tables are created in the schema first on the search path, so that
-- the tests can build small fixtures in schemas of their own.
-- Keys that the application's SQL glues together with || are text.

CREATE TABLE FORME (
    CODE_FORME      varchar(6)  PRIMARY KEY,
    LIBELLE_COURT   varchar(20)
);

CREATE TABLE SPECIALITE (
    CODE_SP         varchar(4)  PRIMARY KEY,
    LIBELLE         varchar(60)
);

CREATE TABLE MEDICAMENT (
    NUM_ENR         varchar(20) PRIMARY KEY,
    NOM_COM         varchar(60),
    DOSAGE          varchar(20),
    UNITE           varchar(10),
    CONDITIONNEMENT varchar(30),
    NOM_DCI         varchar(80),
    CODE_DCI        varchar(12),
    CODE_FORME      varchar(6)  REFERENCES FORME (CODE_FORME)
);

-- One row per fund digit: the number of the fund's current batch, not yet sent.
CREATE TABLE CENTRE (
    CODE_CENTRE     varchar(5)  PRIMARY KEY,
    NUM_BORD        integer
);

CREATE TABLE BENEFICIAIRE (
    NUM_ASSURE      varchar(12) NOT NULL,
    RANG_AD         varchar(2)  NOT NULL,
    NOM             varchar(40),
    PRENOM          varchar(40),
    PRIMARY KEY (NUM_ASSURE, RANG_AD)
);

CREATE TABLE FACTURE (
    NUM_FACT        varchar(20) PRIMARY KEY,
    DATE_FACT       date        NOT NULL,
    NUM_BORD        integer,
    CODE_CENTRE     varchar(5),
    CODE_CENTRE_AS  varchar(5),
    NUM_ASSURE      varchar(12),
    RANG_AD         varchar(2),
    MONT_FACT       numeric(12,2) NOT NULL DEFAULT 0,
    MONT_AS         numeric(12,2) NOT NULL DEFAULT 0,
    MONT_MAJ        numeric(12,2) NOT NULL DEFAULT 0,
    MONT_MAJ_FAE    numeric(12,2) NOT NULL DEFAULT 0,
    MONT_OFF        numeric(12,2) NOT NULL DEFAULT 0,
    TAUX            varchar(2),
    CODE_SP         varchar(4),
    ETAT            varchar(2),
    DATE_SOIN       date,
    TYPE_CONSULT    varchar(2),
    CODE_AFFECT     varchar(4),
    TYPE_MAJ        varchar(2)
);

CREATE TABLE DETAIL_FACT (
    NUM_FACT        varchar(20) NOT NULL REFERENCES FACTURE (NUM_FACT),
    NUM_ENR         varchar(20) NOT NULL REFERENCES MEDICAMENT (NUM_ENR),
    QTE             integer       NOT NULL DEFAULT 1,
    DUREE_TRAIT     integer       NOT NULL DEFAULT 0,
    PPA             numeric(12,2) NOT NULL DEFAULT 0,
    MONT            numeric(12,2) NOT NULL DEFAULT 0,
    MONT_AS         numeric(12,2) NOT NULL DEFAULT 0
);

-- Indexes the dispensing application keeps for its own screens; the dashboard's statements
-- filter on the invoice date, the batch and the beneficiary.
CREATE INDEX FACTURE_DATE_FACT ON FACTURE (DATE_FACT);
CREATE INDEX FACTURE_NUM_BORD ON FACTURE (NUM_BORD);
CREATE INDEX FACTURE_BENEFICIAIRE ON FACTURE (NUM_ASSURE, RANG_AD);
CREATE INDEX DETAIL_FACT_NUM_FACT ON DETAIL_FACT (NUM_FACT);
CREATE INDEX DETAIL_FACT_NUM_ENR ON DETAIL_FACT (NUM_ENR);

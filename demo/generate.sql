-- The demo pharmacy: five calendar years of insurance invoices (1 January four years ago to
-- CURRENT_DATE) for a community pharmacy, generated set-based from generate_series.
--
--   psql -v scale=1 -v seed=0.42 -f demo/generate.sql   (after demo/schema.sql)
--
-- scale 1 is a busy pharmacy: about 100 invoices on a working day, about 150,000 invoices over
-- five years. seed (between -1 and 1) goes to setseed(); the same seed on the same CURRENT_DATE
-- gives the same database. Every row is a pure function of the seed, its own key and the day:
-- random numbers come from a keyed hash rather than from the order in which the server happens
-- to evaluate random(), so a plan change can never change the data.
--
-- Tables are named unqualified: they are filled in the schema first on the search path.

\set QUIET on
\set ON_ERROR_STOP on
\if :{?scale}
\else
  \set scale 1
\endif
\if :{?seed}
\else
  \set seed 0.42
\endif

SET client_min_messages = warning;
SET temp_buffers = '512MB';
SET work_mem = '256MB';
SET maintenance_work_mem = '512MB';
SET synchronous_commit = off;
-- Compiling these one-off statements would cost more than running them.
SET jit = off;

-- The parameters come from the command line: check them before anything is built.
SELECT set_config('ordilux_demo.scale', :'scale', false) AS demo_scale_text,
       set_config('ordilux_demo.seed', :'seed', false) AS demo_seed_text \gset
DO $$
DECLARE
    scale text := current_setting('ordilux_demo.scale');
    seed text := current_setting('ordilux_demo.seed');
BEGIN
    IF scale !~ '^\s*[0-9]*\.?[0-9]+\s*$' OR scale::numeric <= 0 THEN
        RAISE EXCEPTION 'Échelle invalide : « % » (un nombre positif ; 1 = une officine active).', scale;
    END IF;
    IF seed !~ '^\s*-?[0-9]*\.?[0-9]+\s*$' OR abs(seed::numeric) > 1 THEN
        RAISE EXCEPTION 'Graine invalide : « % » (un nombre entre -1 et 1).', seed;
    END IF;
END $$;

SELECT setseed(current_setting('ordilux_demo.seed')::double precision) AS demo_setseed \gset
SELECT floor(random() * 1e15)::bigint AS demo_key \gset

-- rnd(key, stream): a uniform number in [0, 1), fixed for a given seed, key and stream.
-- Each attribute draws from its own stream, so attributes of one row are independent.
SELECT format('CREATE FUNCTION pg_temp.rnd(k bigint, s integer) RETURNS double precision '
              'LANGUAGE sql IMMUTABLE PARALLEL SAFE AS %L',
              format('SELECT ((hashint8extended(k, %s + s) >> 11) & 9007199254740991)::double precision'
                     ' / 9007199254740992', :demo_key)) \gexec

-- Sizes that follow the scale. Households: the insured persons with their dependants, split by
-- fund (CNAS, CASNOS, outside both), with at least a few in each so every page has figures.
SELECT greatest(40, round(5000 * :'scale'::numeric))::int AS n_households,
       greatest(20, floor(0.70 * greatest(40, round(5000 * :'scale'::numeric))))::int AS n_cnas,
       greatest(10, floor(0.24 * greatest(40, round(5000 * :'scale'::numeric))))::int AS n_casnos \gset
SELECT :n_households - :n_cnas - :n_casnos AS n_other \gset

------------------------------------------------------------------------------------------------
-- Reference tables
------------------------------------------------------------------------------------------------

INSERT INTO FORME (CODE_FORME, LIBELLE_COURT) VALUES
    ('CP', 'COMP'), ('CPP', 'COMP PELL'), ('CPE', 'COMP EFF'), ('CPS', 'COMP SEC'),
    ('LP', 'COMP LP'), ('GEL', 'GELULE'), ('SIR', 'SIROP'), ('SUSP', 'PDR SUSP BUV'),
    ('SOLB', 'SOL BUV'), ('INJ', 'SOL INJ'), ('STY', 'STYLO INJ'), ('SUP', 'SUPPO'),
    ('CRE', 'CREME'), ('POM', 'POMMADE'), ('COL', 'COLLYRE'), ('SACH', 'SACHET'),
    ('AER', 'AEROSOL'), ('GTT', 'GOUTTES BUV');

INSERT INTO SPECIALITE (CODE_SP, LIBELLE) VALUES
    ('01', 'MEDECINE GENERALE'), ('02', 'PEDIATRIE'), ('03', 'CARDIOLOGIE'),
    ('04', 'GYNECOLOGIE OBSTETRIQUE'), ('05', 'ENDOCRINOLOGIE DIABETOLOGIE'), ('06', 'PNEUMO-PHTISIOLOGIE'),
    ('07', 'O.R.L'), ('08', 'DERMATOLOGIE'), ('09', 'OPHTALMOLOGIE'), ('10', 'RHUMATOLOGIE'),
    ('11', 'NEUROLOGIE'), ('12', 'PSYCHIATRIE'), ('13', 'GASTRO-ENTEROLOGIE'), ('14', 'UROLOGIE'),
    ('15', 'MEDECINE INTERNE'), ('16', 'NEPHROLOGIE'), ('17', 'CHIRURGIE DENTAIRE');

-- The international names and their presentations: dosage, unit, form and pack go together
-- (element k of each array), and every brand of a DCI comes in every presentation. Each DCI, and
-- so each of its medicines, has its kind of treatment: chronic ones (diabetes, blood pressure,
-- cholesterol, thyroid, epilepsy...) are taken every day for months and dispensed one to three
-- months of boxes at a time (28 to 90 days); acute ones (pain, infections, coughs...) last a few
-- days, rarely a month. Within each kind, the most dispensed come first.
CREATE TEMP TABLE dci (
    pos integer, code_dci text, nom_dci text, chronic boolean, price numeric,
    dosages text[], unites text[], formes text[], packs text[], brands text[]
);
INSERT INTO dci VALUES
    (1, 'N02BE01', 'PARACETAMOL', false, 95,
     '{500,1000,2.4}', '{MG,MG,%}', '{CP,CPE,SIR}', '{B/16,B/8,FL/90ML}', '{DOLIPRANE,PARALGAN,EFFERALGAN,DOLIKER}'),
    (2, 'J01CA04', 'AMOXICILLINE', false, 320,
     '{1,500,250}', '{G,MG,MG/5ML}', '{CPP,GEL,SUSP}', '{B/12,B/12,FL/60ML}', '{CLAMOXYL,AMOXIL,HICONCIL}'),
    (3, 'J01CR02', 'AMOXICILLINE ACIDE CLAVULANIQUE', false, 640,
     '{1G/125,500/62.5}', '{MG,MG}', '{SACH,SUSP}', '{B/12,FL/60ML}', '{AUGMENTIN,CLAVULIN,AMOCLAN}'),
    (4, 'M01AE01', 'IBUPROFENE', false, 180,
     '{400,200,100}', '{MG,MG,MG/5ML}', '{CPP,CPP,SUSP}', '{B/20,B/30,FL/150ML}', '{BRUFEN,ADVIL,NUROFEN}'),
    (5, 'R05CB03', 'CARBOCISTEINE', false, 160,
     '{5,2}', '{%,%}', '{SIR,SIR}', '{FL/125ML,FL/125ML}', '{BRONCHOKOD,RHINATHIOL,MUCOTAB}'),
    (6, 'A03AX12', 'PHLOROGLUCINOL', false, 210,
     '{80,80}', '{MG,MG}', '{CP,SUP}', '{B/10,B/10}', '{SPASFON,PHLORO,SPASMOPRIV}'),
    (7, 'M01AB05', 'DICLOFENAC', false, 230,
     '{50,75,1}', '{MG,MG,%}', '{CPP,LP,CRE}', '{B/30,B/20,T/50G}', '{VOLTARENE,CLOFENAL,DICLOGESIC}'),
    (8, 'R06AE07', 'CETIRIZINE', false, 260,
     '{10,1}', '{MG,MG/ML}', '{CPP,SOLB}', '{B/15,FL/75ML}', '{ZYRTEC,VIRLIX,ALERTOP}'),
    (9, 'A03FA03', 'DOMPERIDONE', false, 150,
     '{10,1}', '{MG,MG/ML}', '{CP,SUSP}', '{B/40,FL/200ML}', '{MOTILIUM,PERIDYS,DOMPER}'),
    (10, 'J01DD08', 'CEFIXIME', false, 780,
     '{200,100}', '{MG,MG/5ML}', '{CPP,SUSP}', '{B/8,FL/40ML}', '{OROKEN,CEFIX,FIXIM}'),
    (11, 'J01FA10', 'AZITHROMYCINE', false, 690,
     '{250,500,200}', '{MG,MG,MG/5ML}', '{CPP,CPP,SUSP}', '{B/6,B/3,FL/15ML}', '{ZITHROMAX,AZIX,AZICINE}'),
    (12, 'P01AB01', 'METRONIDAZOLE', false, 140,
     '{250,500}', '{MG,MG}', '{CPP,CPP}', '{B/20,B/14}', '{FLAGYL,METRONIDAZOLE SAIDAL}'),
    (13, 'R06AX27', 'DESLORATADINE', false, 420,
     '{5,0.5}', '{MG,MG/ML}', '{CPP,SIR}', '{B/15,FL/150ML}', '{AERIUS,DESLOR,DESLORAL}'),
    (14, 'H02AB06', 'PREDNISOLONE', false, 190,
     '{20,5}', '{MG,MG}', '{CPE,CPE}', '{B/20,B/30}', '{SOLUPRED,PREDNIS}'),
    (15, 'A02BC05', 'ESOMEPRAZOLE', false, 520,
     '{20,40}', '{MG,MG}', '{GEL,GEL}', '{B/14,B/14}', '{INEXIUM,NEXIUM,ESOPRAL}'),
    (16, 'B03AA07', 'SULFATE FERREUX', false, 170,
     '{80}', '{MG}', '{LP}', '{B/30}', '{TARDYFERON,FERROGRAD}'),
    (17, 'A11CC05', 'COLECALCIFEROL', false, 240,
     '{200000,10000}', '{UI/ML,UI/ML}', '{SOLB,GTT}', '{AMP/1ML,FL/10ML}', '{UVEDOSE,ZYMAD,DEVAROL}'),
    (18, 'S01AA12', 'TOBRAMYCINE', false, 310,
     '{0.3}', '{%}', '{COL}', '{FL/5ML}', '{TOBREX,TOBRADEX}'),
    (19, 'D06AX09', 'MUPIROCINE', false, 350,
     '{2}', '{%}', '{POM}', '{T/15G}', '{BACTROBAN,MUPIDERM}'),
    (20, 'N02BB02', 'METAMIZOLE', false, 120,
     '{500}', '{MG}', '{CP}', '{B/20}', '{ALGIFEN,NOVALGIN}'),
    (21, 'A10BA02', 'METFORMINE', true, 240,
     '{850,1000,500}', '{MG,MG,MG}', '{CPP,CPP,CPP}', '{B/30,B/30,B/30}', '{GLUCOPHAGE,DIAFORMIN,METFORAL,STAGID}'),
    (22, 'C08CA01', 'AMLODIPINE', true, 330,
     '{5,10}', '{MG,MG}', '{GEL,GEL}', '{B/30,B/30}', '{AMLOR,AMLODIS,NORVASC}'),
    (23, 'C09CA01', 'LOSARTAN', true, 560,
     '{50,100}', '{MG,MG}', '{CPP,CPP}', '{B/30,B/30}', '{COZAAR,LORZAAR,LOSAR}'),
    (24, 'A10BB09', 'GLICLAZIDE', true, 380,
     '{30,60}', '{MG,MG}', '{LP,LP}', '{B/30,B/30}', '{DIAMICRON,GLICLAD,DIAZID}'),
    (25, 'B01AC06', 'ACIDE ACETYLSALICYLIQUE', true, 110,
     '{75,160}', '{MG,MG}', '{SACH,SACH}', '{B/30,B/30}', '{KARDEGIC,ASPEGIC NOURRISSONS,CARDIOSPIRINE}'),
    (26, 'C10AA05', 'ATORVASTATINE', true, 690,
     '{10,20,40}', '{MG,MG,MG}', '{CPP,CPP,CPP}', '{B/30,B/30,B/30}', '{TAHOR,LIPITOR,ATOR}'),
    (27, 'C07AB07', 'BISOPROLOL', true, 410,
     '{5,10}', '{MG,MG}', '{CPP,CPP}', '{B/30,B/30}', '{CONCOR,DETENSIEL,BISOCOR}'),
    (28, 'A10AE04', 'INSULINE GLARGINE', true, 4900,
     '{100}', '{UI/ML}', '{STY}', '{B/5 STYLOS}', '{LANTUS,ABASAGLAR}'),
    (29, 'H03AA01', 'LEVOTHYROXINE', true, 150,
     '{50,100,25}', '{MCG,MCG,MCG}', '{CPS,CPS,CPS}', '{B/30,B/30,B/30}', '{LEVOTHYROX,L-THYROXINE,THYROFIX}'),
    (30, 'C09CA03', 'VALSARTAN', true, 620,
     '{80,160}', '{MG,MG}', '{CPP,CPP}', '{B/30,B/30}', '{TAREG,DIOVAN,VALSAR}'),
    (31, 'B01AC04', 'CLOPIDOGREL', true, 880,
     '{75}', '{MG}', '{CPP}', '{B/30}', '{PLAVIX,CLOPIVAS,CLOPIDOGREL SAIDAL}'),
    (32, 'C09AA05', 'RAMIPRIL', true, 390,
     '{5,10}', '{MG,MG}', '{GEL,GEL}', '{B/30,B/30}', '{TRIATEC,RAMIPRIL BIOCARE}'),
    (33, 'A10BB01', 'GLIBENCLAMIDE', true, 130,
     '{5}', '{MG}', '{CPS}', '{B/30}', '{DAONIL,GLIBEN}'),
    (34, 'C03CA01', 'FUROSEMIDE', true, 120,
     '{40}', '{MG}', '{CPS}', '{B/30}', '{LASILIX,FURO}'),
    (35, 'R03DC03', 'MONTELUKAST', true, 760,
     '{10,5}', '{MG,MG}', '{CPP,CP}', '{B/28,B/28}', '{SINGULAIR,MONTELAIR,ASMAKAST}'),
    (36, 'R03AC02', 'SALBUTAMOL', true, 380,
     '{100}', '{MCG/DOSE}', '{AER}', '{FL/200 DOSES}', '{VENTOLINE,ASTHALIN}'),
    (37, 'M04AA01', 'ALLOPURINOL', true, 160,
     '{100,300}', '{MG,MG}', '{CP,CP}', '{B/30,B/30}', '{ZYLORIC,ALLOPUR}'),
    (38, 'N03AG01', 'ACIDE VALPROIQUE', true, 720,
     '{500,200}', '{MG,MG/ML}', '{LP,SOLB}', '{B/30,FL/40ML}', '{DEPAKINE,VALPROSID}'),
    (39, 'N03AF01', 'CARBAMAZEPINE', true, 450,
     '{200,400}', '{MG,MG}', '{CPS,LP}', '{B/50,B/30}', '{TEGRETOL,CARBAGEN}'),
    (40, 'N06AB06', 'SERTRALINE', true, 830,
     '{50}', '{MG}', '{GEL}', '{B/28}', '{ZOLOFT,SERTRAL}');

-- One medicine per DCI, brand and presentation. Registration numbers look like the national
-- ones ("14/03 B 027/118"); prices vary a little between brands. A box of a chronic medicine
-- lasts a month: 28 days for a pack of 28, 30 days otherwise.
CREATE TEMP TABLE med AS
SELECT row_number() OVER (ORDER BY d.pos, b.bi, p.k)::int AS idx,
       d.pos, d.code_dci, d.nom_dci, d.chronic, b.brand, b.bi, p.k,
       d.dosages[p.k] AS dosage, d.unites[p.k] AS unite, d.formes[p.k] AS forme, d.packs[p.k] AS pack,
       CASE WHEN NOT d.chronic THEN NULL WHEN d.packs[p.k] = 'B/28' THEN 28 ELSE 30 END AS box_days,
       round(d.price * (1 + 0.3 * (p.k - 1)) * (1.15 - 0.08 * b.bi), 2) AS ppa
FROM dci d
CROSS JOIN LATERAL unnest(d.brands) WITH ORDINALITY AS b(brand, bi)
CROSS JOIN LATERAL generate_series(1, cardinality(d.dosages)) AS p(k);

ALTER TABLE med ADD COLUMN num_enr text, ADD COLUMN kidx integer;
UPDATE med SET
    num_enr = to_char(10 + idx % 13, 'FM00') || '/' || to_char(1 + (idx * 7) % 23, 'FM00') || ' '
              || substr('ABCDEFGHJ', 1 + idx % 9, 1) || ' ' || to_char(idx, 'FM000') || '/'
              || to_char(100 + (idx * 37) % 900, 'FM000'),
    kidx = k.kidx
-- kidx is the medicine's place in its kind by how often it is chosen: the popular DCIs first, but
-- within them the leading brand and the first presentation well ahead of the others, with some
-- shuffling, so that a few medicines (not whole DCIs) make most of the sales.
FROM (SELECT idx AS i,
             (row_number() OVER (PARTITION BY chronic
                                 ORDER BY pos + 4 * (bi - 1) + 3 * (k - 1) + 5 * pg_temp.rnd(idx, 61), idx) - 1)::int AS kidx
      FROM med) k
WHERE k.i = med.idx;
CREATE INDEX ON med (chronic, kidx);

INSERT INTO MEDICAMENT (NUM_ENR, NOM_COM, DOSAGE, UNITE, CONDITIONNEMENT, NOM_DCI, CODE_DCI, CODE_FORME)
SELECT num_enr, brand, dosage, unite, pack, nom_dci, code_dci, forme FROM med ORDER BY idx;

SELECT count(*) FILTER (WHERE chronic) AS n_chronic_meds,
       count(*) FILTER (WHERE NOT chronic) AS n_acute_meds FROM med \gset
-- How strongly the choice of a medicine leans to the first ones of its kind (1: evenly): with
-- these, about a fifth of the medicines make 80 % of a year's amount.
\set acute_skew 8
\set chronic_skew 5

-- The fund's paying centre, with the number of its current batch (filled in further down).
CREATE TEMP TABLE fund (fund integer PRIMARY KEY, digit text, code_centre text);
INSERT INTO fund VALUES (1, '1', '11601'), (2, '2', '21601'), (3, '9', '91601');

------------------------------------------------------------------------------------------------
-- Beneficiaries
------------------------------------------------------------------------------------------------

CREATE TEMP TABLE surname (i integer, nom text);
INSERT INTO surname SELECT i - 1, n FROM unnest(ARRAY[
    'BENALI', 'BOUDIAF', 'BELKACEM', 'HADJ', 'BENSALEM', 'MEZIANE', 'BOUZID', 'KHELIFI', 'SAADI',
    'HAMIDI', 'CHERIF', 'MANSOURI', 'BRAHIMI', 'AMRANI', 'LAHLOU', 'ZERROUKI', 'GHERBI', 'DJEBBAR',
    'TALEB', 'KACI', 'BELAID', 'ABDELLI', 'BOUCHAREB', 'FERHAT', 'HAMDI', 'MEBARKI', 'SLIMANI',
    'YAHIAOUI', 'AIT AHMED', 'AIT OUALI', 'OUALI', 'REZIG', 'BENYAHIA', 'CHAOUI', 'DERRADJI',
    'GUENDOUZ', 'HADDAD', 'LAMRI', 'MAHIEDDINE', 'NEDJAR', 'OUAHRANI', 'RAHMANI', 'SAIDI', 'TOUATI',
    'ZIANI', 'BOUKHALFA', 'BELHADJ', 'MOKRANI', 'BENAMARA', 'KADRI', 'HAMMOUCHE', 'LOUNICI',
    'MESSAOUDI', 'M''HAMDI', 'DAHMANI', 'BENMOUSSA', 'CHIKHI', 'FERRAH', 'GUERFI', 'BOUTELLA',
    'BENCHEIKH', 'LARBI', 'MEDJAHED', 'SEBTI']) WITH ORDINALITY AS t(n, i);

CREATE TEMP TABLE firstname (male boolean, i integer, prenom text);
INSERT INTO firstname SELECT true, i - 1, n FROM unnest(ARRAY[
    'MOHAMED', 'AHMED', 'ABDELKADER', 'KARIM', 'YACINE', 'SOFIANE', 'MOURAD', 'RACHID', 'NOUREDDINE',
    'DJAMEL', 'SAMIR', 'FARID', 'HAKIM', 'KAMEL', 'MUSTAPHA', 'OMAR', 'ALI', 'BILAL', 'AMINE',
    'WALID', 'HOCINE', 'SALIM', 'NABIL', 'RIAD', 'ISMAIL', 'YOUCEF', 'ABDERRAHMANE', 'LAKHDAR',
    'MESSAOUD', 'BRAHIM', 'AYOUB', 'ILYES', 'ANIS', 'RAYANE', 'ADEM', 'MOHAMED EL AMINE']) WITH ORDINALITY AS t(n, i);
INSERT INTO firstname SELECT false, i - 1, n FROM unnest(ARRAY[
    'FATIMA', 'KHADIDJA', 'AICHA', 'MERIEM', 'AMINA', 'SAMIRA', 'NADIA', 'FARIDA', 'LEILA', 'SOUAD',
    'NACERA', 'HOURIA', 'ZOHRA', 'MALIKA', 'DJAMILA', 'KARIMA', 'SARAH', 'YASMINE', 'LINA', 'IMANE',
    'ASMA', 'RYM', 'NESRINE', 'WISSEM', 'HANANE', 'SABRINA', 'SIHAM', 'DALILA', 'OUARDA', 'FERIEL',
    'INES', 'MANEL', 'CHAIMA', 'HIBA', 'MELISSA', 'FATMA ZOHRA']) WITH ORDINALITY AS t(n, i);

SELECT (SELECT count(*) FROM surname) AS n_surnames,
       (SELECT count(*) FROM firstname WHERE male) AS n_male_names,
       (SELECT count(*) FROM firstname WHERE NOT male) AS n_female_names \gset

-- Households: the insured person (rank 00) and up to three dependants (01 the spouse, 02 and 03
-- children). Household 0 always has all four ranks. Within each fund, households are ordered by
-- how often they come: the first ones are the regular customers, many of them chronic patients.
CREATE TEMP TABLE household AS
SELECT h, fund, pos, poolsize,
       CASE WHEN h = 0 THEN 3
            WHEN pg_temp.rnd(h, 101) < 0.30 THEN 0
            WHEN pg_temp.rnd(h, 101) < 0.55 THEN 1
            WHEN pg_temp.rnd(h, 101) < 0.80 THEN 2
            ELSE 3 END AS ndep,
       pg_temp.rnd(h, 102) < 0.8 AS holder_male,
       floor(pg_temp.rnd(h, 103) * :n_surnames)::int AS surname,
       -- 12 characters: year of birth, wilaya, serial (one per household below a million), key
       to_char(40 + floor(pg_temp.rnd(h, 104) * 60), 'FM00')
           || to_char(CASE WHEN pg_temp.rnd(h, 105) < 0.8 THEN 16 ELSE 1 + floor(pg_temp.rnd(h, 106) * 48) END, 'FM00')
           || to_char((h::bigint * 7919 + 104729) % 1000000, 'FM000000')
           || to_char((h::bigint * 7919 + 104729) % 97, 'FM00') AS num_assure,
       -- the insured person's own centre: the fund digit, the wilaya, the local centre
       CASE fund WHEN 1 THEN '1' WHEN 2 THEN '2'
                 ELSE (ARRAY['3', '5', '0'])[1 + floor(pg_temp.rnd(h, 107) * 3)::int] END
           || (ARRAY['16', '16', '16', '16', '09', '35', '42'])[1 + floor(pg_temp.rnd(h, 108) * 7)::int]
           || to_char(1 + floor(pg_temp.rnd(h, 109) * 6), 'FM00') AS centre_as,
       (pos < 0.3 * poolsize) AS regular
FROM (
    SELECT h,
           CASE WHEN h < :n_cnas THEN 1 WHEN h < :n_cnas + :n_casnos THEN 2 ELSE 3 END AS fund,
           CASE WHEN h < :n_cnas THEN h WHEN h < :n_cnas + :n_casnos THEN h - :n_cnas
                ELSE h - :n_cnas - :n_casnos END AS pos,
           CASE WHEN h < :n_cnas THEN :n_cnas WHEN h < :n_cnas + :n_casnos THEN :n_casnos
                ELSE :n_other END AS poolsize
    FROM generate_series(0, :n_households - 1) AS h
) x;

-- One row per beneficiary. Spouses keep their own family name half of the time.
CREATE TEMP TABLE benef AS
SELECT hh.h, r.rank, hh.fund, hh.pos, hh.num_assure, to_char(r.rank, 'FM00') AS rang_ad, hh.centre_as,
       CASE WHEN r.rank = 1 AND pg_temp.rnd(hh.h * 4 + r.rank, 111) < 0.5
            THEN floor(pg_temp.rnd(hh.h * 4 + r.rank, 112) * :n_surnames)::int
            ELSE hh.surname END AS surname,
       CASE WHEN r.rank = 0 THEN hh.holder_male
            WHEN r.rank = 1 THEN NOT hh.holder_male
            ELSE pg_temp.rnd(hh.h * 4 + r.rank, 113) < 0.5 END AS male,
       -- chronic patients: mostly adults among the regular customers; their usual medicines
       pg_temp.rnd(hh.h * 4 + r.rank, 114)
           < CASE WHEN r.rank >= 2 THEN 0.04 WHEN hh.regular THEN 0.45 ELSE 0.12 END AS chronic,
       floor(power(pg_temp.rnd(hh.h * 4 + r.rank, 115), :chronic_skew) * :n_chronic_meds)::int AS cmed1,
       pg_temp.rnd(hh.h * 4 + r.rank, 116) < 0.35 AS two_meds
FROM household hh
CROSS JOIN LATERAL generate_series(0, hh.ndep) AS r(rank);

-- A second usual medicine, never the first one again.
ALTER TABLE benef ADD COLUMN cmed2 integer, ADD COLUMN nom text, ADD COLUMN prenom text;
UPDATE benef b SET nom = s.nom,
    cmed2 = CASE WHEN b.two_meds
                 THEN (b.cmed1 + 1 + floor(power(pg_temp.rnd(b.h * 4 + b.rank, 117), :chronic_skew)
                                           * (:n_chronic_meds - 1))::int)
                      % :n_chronic_meds END,
    prenom = (SELECT f.prenom FROM firstname f
              WHERE f.male = b.male
                AND f.i = floor(pg_temp.rnd(b.h * 4 + b.rank, 118)
                                * CASE WHEN b.male THEN :n_male_names ELSE :n_female_names END)::int)
FROM surname s WHERE s.i = b.surname;

INSERT INTO BENEFICIAIRE (NUM_ASSURE, RANG_AD, NOM, PRENOM)
SELECT num_assure, rang_ad, nom, prenom FROM benef ORDER BY h, rank;

-- Four slots per household for picking who an invoice is for: the slots a household has no
-- dependant for go to the insured person, who comes most often.
CREATE TEMP TABLE slot AS
SELECT hh.fund, hh.pos, s.slot, b.num_assure, b.rang_ad, b.centre_as,
       CASE WHEN b.chronic THEN b.cmed1 END AS cmed1,
       CASE WHEN b.chronic THEN b.cmed2 END AS cmed2,
       b.chronic
FROM household hh
CROSS JOIN generate_series(0, 3) AS s(slot)
JOIN benef b ON b.h = hh.h AND b.rank = s.slot % (hh.ndep + 1);
CREATE INDEX ON slot (fund, pos, slot);

------------------------------------------------------------------------------------------------
-- Days and invoices
------------------------------------------------------------------------------------------------

-- Invoices per day: at scale 1 about 100 a working day over the five years (about 110 today,
-- 5 % fewer for each year back), more in winter, fewer on Thursday, few on Friday (the
-- weekend) and on public holidays.
-- Each of the last eight days has at least one invoice whatever the scale.
CREATE TEMP TABLE days AS
SELECT d_idx, jour, ofs, n,
       (sum(n) OVER (PARTITION BY extract(year FROM jour) ORDER BY jour) - n)::int AS before_in_year,
       ofs / 14 AS period
FROM (
    SELECT d_idx, jour, ofs,
           CASE WHEN ofs < 8 THEN greatest(1, raw_n) ELSE raw_n END AS n
    FROM (
        SELECT d_idx, jour, ofs,
               floor(106 * :'scale'::numeric
                     * CASE extract(isodow FROM jour)
                           WHEN 4 THEN 0.9 WHEN 5 THEN 0.3 WHEN 6 THEN 0.95 WHEN 7 THEN 1.1 ELSE 1.0 END
                     * CASE WHEN to_char(jour, 'MM-DD') IN ('01-01', '05-01', '07-05', '11-01') THEN 0.3
                            ELSE 1.0 END
                     * (1 + 0.12 * cos(2 * pi() * (extract(doy FROM jour) - 20) / 365.25))::numeric
                     * power(1.05::float8, -ofs / 365.25)::numeric
                     * (0.85 + 0.3 * pg_temp.rnd(d_idx, 1))::numeric
                     + pg_temp.rnd(d_idx, 2)::numeric)::int AS raw_n
        FROM (
            SELECT g AS d_idx, first_day + g AS jour, CURRENT_DATE - (first_day + g) AS ofs
            FROM (SELECT make_date(extract(year FROM CURRENT_DATE)::int - 4, 1, 1) AS first_day) s
            CROSS JOIN LATERAL generate_series(0, CURRENT_DATE - first_day) AS g
        ) calendar
    ) raw
) counted;

-- Batches (bordereaux): each fund's invoices are sent every fortnight; the current batch holds
-- the last fourteen days and is not sent yet. Numbers rise with time, one counter for all funds,
-- so a batch number names one batch of one fund.
SELECT max(period) AS last_period FROM days \gset
INSERT INTO CENTRE (CODE_CENTRE, NUM_BORD)
SELECT code_centre, 1000 + :last_period * 3 + fund - 1 FROM fund ORDER BY fund;

-- The invoice's own draws. The first invoice of each of the last eight days is forced to the
-- funds in turn (1, 2, 9, 1, ...) and to a long treatment, so that every fund's current batch
-- and the treatment follow-up have something to show at any scale.
CREATE TEMP TABLE inv AS
SELECT x.*,
       CASE WHEN x.forced THEN 1 + x.ofs % 3
            WHEN pg_temp.rnd(x.id, 11) < 0.68 THEN 1
            WHEN pg_temp.rnd(x.id, 11) < 0.94 THEN 2
            ELSE 3 END AS pay_fund
FROM (
    SELECT d.d_idx::bigint * 1000000 + s.seq AS id, d.jour, d.ofs, d.period, s.seq,
           to_char(d.jour, 'YYYY') || '-' || to_char(d.before_in_year + s.seq, 'FM0000000') AS num_fact,
           (d.ofs < 8 AND s.seq = 1) AS forced
    FROM days d
    CROSS JOIN LATERAL generate_series(1, d.n) AS s(seq)
) x;

-- Who the invoice is for: an insured person of the paying fund (outside the scheme: mostly
-- people of neither fund, some CNAS members), the regular customers far more often.
CREATE TEMP TABLE invoice AS
SELECT i.id, i.num_fact, i.jour, i.ofs, i.forced, f.digit AS fund_digit, f.code_centre,
       1000 + (:last_period - i.period) * 3 + i.pay_fund - 1 AS num_bord,
       s.num_assure, s.rang_ad, s.centre_as, s.chronic, s.cmed1, s.cmed2,
       CASE WHEN NOT i.forced AND pg_temp.rnd(i.id, 15) < 0.003 THEN 0
            WHEN pg_temp.rnd(i.id, 16) < 0.20 THEN 1
            WHEN pg_temp.rnd(i.id, 16) < 0.50 THEN 2
            WHEN pg_temp.rnd(i.id, 16) < 0.75 THEN 3
            WHEN pg_temp.rnd(i.id, 16) < 0.90 THEN 4
            ELSE 5 END AS nlines,
       CASE WHEN s.chronic OR pg_temp.rnd(i.id, 17) < 0.04 THEN '2' ELSE '1' END AS taux,
       extract(isodow FROM i.jour) = 5 OR to_char(i.jour, 'MM-DD') IN ('01-01', '05-01', '07-05', '11-01')
           AS on_duty_day
FROM (
    SELECT i.*,
           CASE WHEN i.pay_fund = 3 AND pg_temp.rnd(i.id, 12) < 0.3 THEN 1 ELSE i.pay_fund END AS pool
    FROM inv i
    OFFSET 0
) i
JOIN fund f ON f.fund = i.pay_fund
JOIN slot s ON s.fund = i.pool
    AND s.pos = floor(power(pg_temp.rnd(i.id, 13), 2)
                      * CASE i.pool WHEN 1 THEN :n_cnas WHEN 2 THEN :n_casnos ELSE :n_other END)::int
    AND s.slot = floor(pg_temp.rnd(i.id, 14) * 4)::int;
DROP TABLE inv;

-- Now and then an acute treatment lasts a month (a cure of iron, a long course of antibiotics):
-- for each beneficiary on one day at most, his first invoice from a day drawn for him, so that
-- such a month never comes back and no acute medicine is taken for a daily treatment.
CREATE TEMP TABLE month_course AS
SELECT DISTINCT ON (i.num_assure, i.rang_ad) i.id
FROM invoice i
JOIN benef b ON b.num_assure = i.num_assure AND b.rang_ad = i.rang_ad
WHERE i.id / 1000000 >= floor(pg_temp.rnd(b.h * 4 + b.rank, 119) * (SELECT count(*) FROM days))
ORDER BY i.num_assure, i.rang_ad, i.id;
CREATE INDEX ON month_course (id);

------------------------------------------------------------------------------------------------
-- Detail lines
------------------------------------------------------------------------------------------------

-- A chronic patient's invoice usually starts with his usual medicine(s), one to three boxes of a
-- month (28 to 90 days); the other lines are acute treatments of a few days (a month on the
-- beneficiary's one month-long course), the popular medicines more often, never the same
-- medicine twice on one invoice. Prices were about 3 % a year lower in the past.
-- (OFFSET 0 keeps each step's draws computed once per row instead of copied into every use.)
CREATE TEMP TABLE line AS
SELECT p.id, p.num_fact, p.line, p.num_enr, p.qte, p.duree, p.ppa, p.qte * p.ppa AS mont,
       CASE WHEN p.taux = '1' THEN round(p.qte * p.ppa * 0.8, 2) ELSE p.qte * p.ppa END AS mont_as
FROM (
    SELECT l.id, l.num_fact, l.line, l.taux, l.qte,
           coalesce(l.qte * m.box_days, l.duree) AS duree,
           -- Now and then a chronic treatment of the last two months is served under another
           -- brand of its DCI, in the same presentation (a renewal under another brand).
           coalesce(CASE WHEN l.is_chronic AND l.ofs < 60 AND pg_temp.rnd(l.lid, 58) < 0.15
                         THEN (SELECT o.num_enr FROM med o
                               WHERE o.pos = m.pos AND o.k = m.k AND o.bi <> m.bi
                               ORDER BY o.bi LIMIT 1) END,
                    m.num_enr) AS num_enr,
           round((m.ppa::float8 * power(1.03::float8, -l.ofs / 365.25))::numeric, 2) AS ppa
    FROM (
        SELECT c.*, CASE WHEN c.is_chronic THEN c.months ELSE c.acute_qte END AS qte
        FROM (
            SELECT b.*,
                   CASE WHEN b.is_chronic
                        THEN coalesce(CASE b.line WHEN 1 THEN b.cmed1 ELSE b.cmed2 END,
                                      floor(pg_temp.rnd(b.id, 51) * :n_chronic_meds)::int)
                        -- A few medicines make most of the sales, as in a real pharmacy (about a
                        -- fifth of them 80 % of the amount). The lines of one invoice take the
                        -- next ones in popularity: five lines, five medicines.
                        ELSE (floor(power(pg_temp.rnd(b.id, 50), :acute_skew) * :n_acute_meds)::int + b.line - 1)
                             % :n_acute_meds
                   END AS kidx,
                   -- A chronic line: its months of boxes (the days follow the box).
                   CASE WHEN b.is_chronic THEN
                            CASE WHEN b.forced AND b.line = 1 THEN 3
                                 -- Half the chronic lines of two to three months ago last a whole
                                 -- number of months that ends from ten days ago to twenty days
                                 -- ahead: the renewals due of the coming days, some overdue.
                                 WHEN b.ofs BETWEEN 51 AND 100 AND pg_temp.rnd(b.lid, 57) < 0.5
                                     THEN (b.ofs - 10 + 29) / 30
                                 WHEN pg_temp.rnd(b.lid, 52) < 0.25 THEN 1
                                 WHEN pg_temp.rnd(b.lid, 52) < 0.70 THEN 3
                                 ELSE 2 END
                   END AS months,
                   -- An acute line: a few days, a month on the beneficiary's month-long course.
                   CASE WHEN b.is_chronic THEN NULL
                        WHEN b.month_course AND pg_temp.rnd(b.lid, 59) < 0.3 THEN 30
                        ELSE (ARRAY[3, 5, 5, 7, 7, 8, 10, 10, 14, 21])[1 + floor(pg_temp.rnd(b.lid, 53) * 10)::int]
                   END AS duree,
                   CASE WHEN pg_temp.rnd(b.lid, 54) < 0.25 THEN 2
                        WHEN pg_temp.rnd(b.lid, 54) < 0.30 THEN 3
                        ELSE 1 END AS acute_qte
            FROM (
                SELECT i.id, i.num_fact, i.ofs, i.taux, i.forced, i.cmed1, i.cmed2, g.line,
                       i.id * 8 + g.line AS lid, mc.id IS NOT NULL AS month_course,
                       (g.line = 1 AND (i.forced OR (i.cmed1 IS NOT NULL AND pg_temp.rnd(i.id, 55) < 0.85)))
                           OR (g.line = 2 AND i.cmed2 IS NOT NULL AND pg_temp.rnd(i.id, 56) < 0.85) AS is_chronic
                FROM invoice i
                LEFT JOIN month_course mc ON mc.id = i.id
                CROSS JOIN LATERAL generate_series(1, i.nlines) AS g(line)
                OFFSET 0
            ) b
            OFFSET 0
        ) c
        OFFSET 0
    ) l
    JOIN med m ON m.chronic = l.is_chronic AND m.kidx = l.kidx
    OFFSET 0
) p;

------------------------------------------------------------------------------------------------
-- The invoices, then their lines
------------------------------------------------------------------------------------------------

-- Like the foreign keys further down, the secondary indexes are set aside while the invoices
-- and their lines are written and built again at the end: one sort beats a million inserts.
CREATE TEMP TABLE set_aside_index AS
SELECT i.indexrelid::regclass::text AS name, pg_get_indexdef(i.indexrelid) AS def
FROM pg_index i
WHERE i.indrelid IN ('facture'::regclass, 'detail_fact'::regclass)
  AND NOT EXISTS (SELECT 1 FROM pg_constraint c WHERE c.conindid = i.indexrelid);
SELECT format('DROP INDEX %s', name) FROM set_aside_index \gexec

-- Amounts follow the lines: MONT_FACT is the sum of the line amounts, MONT_AS the sum of the
-- insurer's shares (80 % at rate '1', 100 % otherwise). MONT_OFF is the public-price amount,
-- now and then a little less where a reference price applies. Surcharges are small: the on-duty
-- surcharge on Fridays and holidays, and now and then the FAE fee.
INSERT INTO FACTURE (NUM_FACT, DATE_FACT, NUM_BORD, CODE_CENTRE, CODE_CENTRE_AS, NUM_ASSURE, RANG_AD,
                     MONT_FACT, MONT_AS, MONT_MAJ, MONT_MAJ_FAE, MONT_OFF, TAUX, CODE_SP, ETAT,
                     DATE_SOIN, TYPE_CONSULT, CODE_AFFECT, TYPE_MAJ)
SELECT i.num_fact, i.jour, i.num_bord, i.code_centre, i.centre_as, i.num_assure, i.rang_ad,
       coalesce(t.mont, 0),
       coalesce(t.mont_as, 0),
       CASE WHEN i.maj THEN 50.00 ELSE 0 END,
       CASE WHEN pg_temp.rnd(i.id, 21) < 0.12 THEN 20.00 ELSE 0 END,
       CASE WHEN pg_temp.rnd(i.id, 22) < 0.25
            THEN round(coalesce(t.mont, 0) * (1 - 0.05 * pg_temp.rnd(i.id, 23))::numeric, 2)
            ELSE coalesce(t.mont, 0) END,
       i.taux, i.code_sp,
       CASE WHEN i.ofs < 14 THEN 'S'
            WHEN pg_temp.rnd(i.id, 24) < 0.01 THEN 'R'
            WHEN i.ofs < 60 THEN 'T'
            ELSE 'P' END,
       i.jour - floor(power(pg_temp.rnd(i.id, 25), 3) * 8)::int,
       CASE WHEN i.code_sp = '01' THEN '1' WHEN pg_temp.rnd(i.id, 26) < 0.1 THEN '3' ELSE '2' END,
       CASE WHEN i.chronic THEN '10' WHEN i.taux = '2' THEN '20' ELSE '00' END,
       CASE WHEN i.maj THEN '1' ELSE '0' END
FROM (
    SELECT i.*,
           pg_temp.rnd(i.id, 20) < CASE WHEN i.on_duty_day THEN 0.6 ELSE 0.04 END AS maj,
           CASE WHEN i.chronic AND pg_temp.rnd(i.id, 27) < 0.5
                     THEN (ARRAY['03', '05', '15', '03', '05', '16', '06', '11', '12'])[1 + floor(pg_temp.rnd(i.id, 28) * 9)::int]
                WHEN pg_temp.rnd(i.id, 27) < 0.55 THEN '01'
                ELSE (ARRAY['02', '02', '02', '04', '04', '06', '07', '07', '08', '09', '10', '13', '14', '15', '17'])
                         [1 + floor(pg_temp.rnd(i.id, 28) * 15)::int]
           END AS code_sp
    FROM invoice i
    OFFSET 0
) i
LEFT JOIN (
    SELECT id, sum(mont) AS mont, sum(mont_as) AS mont_as FROM line GROUP BY id
) t ON t.id = i.id
ORDER BY i.id;

-- The lines' references were drawn from the invoices and medicines just written: checking them
-- row by row would take most of the load, so the foreign keys of DETAIL_FACT are set aside and
-- put back afterwards, which checks every line in one pass.
CREATE TEMP TABLE line_fk AS
SELECT conname, pg_get_constraintdef(oid) AS def FROM pg_constraint
WHERE conrelid = 'detail_fact'::regclass AND contype = 'f';
SELECT format('ALTER TABLE DETAIL_FACT DROP CONSTRAINT %I', conname) FROM line_fk \gexec

INSERT INTO DETAIL_FACT (NUM_FACT, NUM_ENR, QTE, DUREE_TRAIT, PPA, MONT, MONT_AS)
SELECT num_fact, num_enr, qte, duree, ppa, mont, mont_as FROM line
ORDER BY id, line;

SELECT def FROM set_aside_index \gexec
ANALYZE FORME, SPECIALITE, MEDICAMENT, CENTRE, BENEFICIAIRE, FACTURE, DETAIL_FACT;
SELECT format('ALTER TABLE DETAIL_FACT ADD CONSTRAINT %I %s', conname, def) FROM line_fk \gexec

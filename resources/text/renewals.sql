-- The long treatments that run out in the next :DAYS days, or ran out in the last :LATE days:
-- one row per beneficiary and treatment, its due date first.
-- A treatment is a beneficiary and a molecule (the medicine itself when it has no DCI code), so
-- a renewal under another brand ends the earlier one. A beneficiary is an insured number and a
-- rank, matched as a pair; a missing rank is the empty one. Only its latest dispensing counts
-- (latest invoice date, then the highest invoice number): its duration is the longest of the
-- treatment's lines on that invoice, its quantity their sum, its fund that of the invoice. Only
-- durations above 40 days are long treatments.
-- A dispensing older than the longest duration in the data has run out before the window opens:
-- only the invoices since then (the period) are read, through the invoice-date index, and their
-- lines through the invoice-number index. The lateral sub-selects with OFFSET 0 keep the planner
-- from hashing every line of the pharmacy: it cannot know how short the period is.
-- :FUND is empty for every fund, or CNAS or CASNOS. The days count from :TODAY, the server's
-- CURRENT_DATE when it is empty; a day given reads only the dispensings up to that day, as they
-- stood on its evening.
WITH day AS MATERIALIZED (
SELECT COALESCE(CAST(NULLIF(CAST(:TODAY AS TEXT), '') AS DATE), CURRENT_DATE) AS today,
COALESCE(CAST(NULLIF(CAST(:TODAY AS TEXT), '') AS DATE), DATE 'infinity') AS last_known
),
bounds AS MATERIALIZED (
SELECT d.today, d.last_known,
d.today - CAST(:LATE AS INTEGER) AS first_end,
d.today + CAST(:DAYS AS INTEGER) AS last_end,
d.today - CAST(:LATE AS INTEGER) - COALESCE((SELECT MAX(duree_trait) FROM detail_fact), 0) AS first_day
FROM day d
),
medicine_treatment AS (
SELECT m.num_enr,
CASE WHEN COALESCE(TRIM(m.code_dci), '') = '' THEN 'E' || m.num_enr ELSE 'D' || TRIM(m.code_dci) END treatment
FROM medicament m
),
-- The treatments with a long line of the period that runs until the window opens or later: only
-- their dispensings can give a row.
open_treatments AS MATERIALIZED (
SELECT DISTINCT l.num_assure, l.rang_ad, t.treatment
FROM (SELECT f.num_assure, COALESCE(f.rang_ad, '') rang_ad, df.num_enr
FROM facture f
CROSS JOIN LATERAL (SELECT d.num_enr, d.duree_trait FROM detail_fact d
WHERE d.num_fact = f.num_fact OFFSET 0) df
WHERE f.date_fact >= (SELECT first_day FROM bounds) AND f.date_fact <= (SELECT last_known FROM bounds)
AND df.duree_trait > 40 AND f.date_fact::DATE + df.duree_trait >= (SELECT first_end FROM bounds)
OFFSET 0) l
JOIN medicine_treatment t ON t.num_enr = l.num_enr
),
-- Every line of the period of those beneficiaries and treatments.
treatment_lines AS (
SELECT l.*, t.treatment
FROM (SELECT f.num_fact, f.date_fact::DATE date_fact, f.code_centre_as, f.num_assure, COALESCE(f.rang_ad, '') rang_ad,
df.num_enr, df.qte, df.duree_trait
FROM facture f
CROSS JOIN LATERAL (SELECT d.num_enr, d.qte, d.duree_trait FROM detail_fact d
WHERE d.num_fact = f.num_fact OFFSET 0) df
WHERE f.date_fact >= (SELECT first_day FROM bounds) AND f.date_fact <= (SELECT last_known FROM bounds)
AND (f.num_assure, COALESCE(f.rang_ad, '')) IN (SELECT o.num_assure, o.rang_ad FROM open_treatments o)
OFFSET 0) l
JOIN medicine_treatment t ON t.num_enr = l.num_enr
JOIN open_treatments o ON o.num_assure = l.num_assure AND o.rang_ad = l.rang_ad AND o.treatment = t.treatment
),
-- Each dispensing of those treatments (an invoice), numbered from the latest.
dispensings AS (
SELECT p.num_assure, p.rang_ad, p.treatment, p.num_fact, p.date_fact, p.code_centre_as,
MAX(p.duree_trait) qsp, SUM(p.qte) qte,
(ARRAY_AGG(p.num_enr ORDER BY p.duree_trait DESC, p.num_enr))[1] num_enr,
ROW_NUMBER() OVER (PARTITION BY p.num_assure, p.rang_ad, p.treatment
ORDER BY p.date_fact DESC, LENGTH(p.num_fact) DESC, p.num_fact DESC) latest
FROM treatment_lines p
GROUP BY p.num_assure, p.rang_ad, p.treatment, p.num_fact, p.date_fact, p.code_centre_as
),
due AS (
SELECT s.*, s.date_fact + s.qsp echeance,
(CASE WHEN LEFT(s.code_centre_as,1)='1' THEN 'CNAS'
WHEN LEFT(s.code_centre_as,1)='2' THEN 'CASNOS'
ELSE 'INCONNU' END)::VARCHAR(8) caisse
FROM dispensings s, bounds
WHERE s.latest = 1 AND s.qsp > 40
AND s.date_fact + s.qsp BETWEEN bounds.first_end AND bounds.last_end
)
SELECT d.echeance, d.echeance - (SELECT today FROM bounds) j_restants,
CONCAT(b.nom,' ', b.prenom)::VARCHAR(50) benificiaire,
concat(d.num_assure, '-', d.rang_ad)::VARCHAR(15) num_ass,
d.caisse,
CONCAT(m.nom_com, ' ' , m.dosage , ' ' , m.conditionnement,' ' , forme.libelle_court )::VARCHAR(100) designation,
m.nom_dci, d.qte, d.qsp, d.date_fact, d.num_fact, d.num_enr
FROM due d
JOIN medicament m ON m.num_enr = d.num_enr
JOIN forme ON forme.code_forme = m.code_forme
JOIN beneficiaire b ON b.num_assure = d.num_assure AND b.rang_ad = d.rang_ad
WHERE CAST(:FUND AS TEXT) = '' OR d.caisse = CAST(:FUND AS TEXT)
ORDER BY d.echeance, benificiaire, num_ass, designation

-- The long treatments that run out in the next :DAYS days, or ran out in the last :LATE days:
-- one row per beneficiary and treatment, its due date first.
-- A treatment is a beneficiary and a molecule (the medicine itself when it has no DCI code), so
-- a renewal under another brand ends the earlier one. Only its latest dispensing counts (latest
-- invoice date, then the highest invoice number): its duration is the longest of the treatment's
-- lines on that invoice, its quantity their sum, its fund that of the invoice. Only durations
-- above 40 days are long treatments.
-- A dispensing older than the longest duration in the data has run out before the window opens:
-- only the invoices since then are read, through the invoice-date index.
-- :FUND is empty for every fund, or CNAS or CASNOS.
WITH bounds AS MATERIALIZED (
SELECT CURRENT_DATE - CAST(:LATE AS INTEGER) AS first_end,
CURRENT_DATE + CAST(:DAYS AS INTEGER) AS last_end,
CURRENT_DATE - CAST(:LATE AS INTEGER) - COALESCE((SELECT MAX(duree_trait) FROM detail_fact), 0) AS first_day
),
period AS (
SELECT f.num_fact, f.date_fact::DATE date_fact, f.code_centre_as, f.num_assure, f.rang_ad,
df.num_enr, df.qte, df.duree_trait,
CASE WHEN COALESCE(TRIM(m.code_dci), '') = '' THEN 'E' || df.num_enr ELSE 'D' || TRIM(m.code_dci) END treatment
FROM facture f
JOIN detail_fact df ON df.num_fact = f.num_fact
JOIN medicament m ON m.num_enr = df.num_enr
WHERE f.date_fact >= (SELECT first_day FROM bounds)
),
-- The invoices with a long line of a treatment that may run out in the window, unless a later
-- invoice of the same beneficiary holds the same treatment.
candidates AS (
SELECT DISTINCT c.num_fact, c.date_fact, c.code_centre_as, c.num_assure, c.rang_ad, c.treatment
FROM period c
WHERE c.duree_trait > 40
AND c.date_fact + c.duree_trait >= (SELECT first_end FROM bounds)
AND NOT EXISTS (SELECT 1 FROM period p
WHERE p.num_assure = c.num_assure AND p.rang_ad = c.rang_ad AND p.treatment = c.treatment
AND (p.date_fact, LENGTH(p.num_fact), p.num_fact) > (c.date_fact, LENGTH(c.num_fact), c.num_fact))
),
served AS (
SELECT c.num_assure, c.rang_ad, c.treatment, c.num_fact, c.date_fact, c.code_centre_as,
MAX(p.duree_trait) qsp, SUM(p.qte) qte,
(ARRAY_AGG(p.num_enr ORDER BY p.duree_trait DESC, p.num_enr))[1] num_enr
FROM candidates c
JOIN period p ON p.num_fact = c.num_fact AND p.treatment = c.treatment
GROUP BY c.num_assure, c.rang_ad, c.treatment, c.num_fact, c.date_fact, c.code_centre_as
),
due AS (
SELECT s.*, s.date_fact + s.qsp echeance,
(CASE WHEN LEFT(s.code_centre_as,1)='1' THEN 'CNAS'
WHEN LEFT(s.code_centre_as,1)='2' THEN 'CASNOS'
ELSE 'INCONNU' END)::VARCHAR(8) caisse
FROM served s, bounds
WHERE s.qsp > 40
AND s.date_fact + s.qsp BETWEEN bounds.first_end AND bounds.last_end
)
SELECT d.echeance, d.echeance - CURRENT_DATE j_restants,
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

-- The brands of one molecule (:PRODUCT, a product key of the sales statement: 'D' and the DCI
-- code, or 'E' and the registration number of a medicine without DCI) from :FIRST_DAY to
-- :LAST_DAY, both included, for :FUND (empty for every fund, else the first digit of the
-- invoice's CODE_CENTRE_AS).
-- A group is the molecule's medicines of one dosage and one form; only the groups sold in the
-- period are listed, each with every medicine of the molecule in that dosage and form, sold or
-- not. Per medicine: its boxes, its share of the group's boxes and its latest PPA (that of its
-- latest line of the period: latest invoice date, then the highest invoice number). Per group: the
-- share of its boxes that went to the medicines whose latest PPA is the lowest of the group (the
-- schema has no generic flag; the cheapest brand stands in for the generic).
-- The period's lines are read as the sales statement reads them: one pass over the invoice-number
-- index between the period's first and last invoice numbers, each line kept when it is of the
-- molecule and its invoice of the period.
WITH period AS MATERIALIZED (
SELECT MIN(f.num_fact) lo, MAX(f.num_fact) hi, COUNT(*) invoices
FROM facture f
WHERE f.date_fact >= CAST(:FIRST_DAY AS DATE) AND f.date_fact < CAST(:LAST_DAY AS DATE) + 1
AND (CAST(:FUND AS TEXT) = '' OR LEFT(f.code_centre_as, 1) = CAST(:FUND AS TEXT))
),
molecule AS MATERIALIZED (
SELECT m.num_enr, COALESCE(m.dosage, '') dosage, COALESCE(m.code_forme, '') code_forme,
CONCAT(m.nom_com, ' ', m.dosage, ' ', m.conditionnement, ' ', forme.libelle_court)::VARCHAR(100) designation,
TRIM(CONCAT(m.dosage, ' ', m.unite, ' ', forme.libelle_court))::VARCHAR(60) presentation
FROM medicament m
LEFT JOIN forme ON forme.code_forme = m.code_forme
WHERE CASE WHEN COALESCE(TRIM(m.code_dci), '') = '' THEN 'E' || m.num_enr ELSE 'D' || TRIM(m.code_dci) END
= CAST(:PRODUCT AS TEXT)
),
-- The molecule's medicines as one array, checked on each line as it is read.
lines AS (
SELECT f.date_fact, f.num_fact, d.num_enr, d.qte, d.ppa
FROM period b
JOIN detail_fact d ON d.num_fact >= b.lo AND d.num_fact <= b.hi
JOIN facture f ON f.num_fact = d.num_fact
WHERE d.num_enr = ANY (ARRAY(SELECT num_enr FROM molecule))
AND f.date_fact >= CAST(:FIRST_DAY AS DATE) AND f.date_fact < CAST(:LAST_DAY AS DATE) + 1
AND (CAST(:FUND AS TEXT) = '' OR LEFT(f.code_centre_as, 1) = CAST(:FUND AS TEXT))
),
sold AS (
SELECT l.num_enr, SUM(l.qte) boites,
(ARRAY_AGG(l.ppa ORDER BY l.date_fact DESC, LENGTH(l.num_fact) DESC, l.num_fact DESC))[1] ppa
FROM lines l
GROUP BY l.num_enr
),
brands AS (
SELECT m.dosage, m.code_forme, m.presentation, m.designation, m.num_enr,
COALESCE(s.boites, 0) boites, s.ppa
FROM molecule m
LEFT JOIN sold s ON s.num_enr = m.num_enr
),
groups AS (
SELECT b.dosage, b.code_forme, SUM(b.boites) boites, MIN(b.ppa) ppa_min
FROM brands b
GROUP BY 1, 2
HAVING SUM(b.boites) > 0
)
SELECT b.presentation, b.designation, b.boites,
ROUND(b.boites * 100.0 / g.boites, 2) part_boites,
b.ppa,
ROUND(g_low.boites * 100.0 / g.boites, 2) part_prix_bas,
b.num_enr
FROM brands b
JOIN groups g ON g.dosage = b.dosage AND g.code_forme = b.code_forme
CROSS JOIN LATERAL (SELECT COALESCE(SUM(o.boites), 0) boites FROM brands o
WHERE o.dosage = b.dosage AND o.code_forme = b.code_forme AND o.ppa = g.ppa_min) g_low
ORDER BY g.boites DESC, b.presentation COLLATE "C", b.boites DESC, b.designation COLLATE "C"

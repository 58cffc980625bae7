-- What sold from :FIRST_DAY to :LAST_DAY (both included): one row per product, highest amount
-- first. A product is a medicine (:GROUPING = 'M') or a molecule (:GROUPING = 'D': the DCI code,
-- the medicine itself when it has none). :FUND is empty for every fund, else the first digit of
-- the invoice's CODE_CENTRE_AS ('1' CNAS, '2' CASNOS).
-- ABC classes: the products are ranked by amount, descending; ties of amount by designation
-- (byte order, whatever the server's collation), then by product key, so that the rank and the
-- class never depend on the order in which the server meets the rows. A product is in class A
-- when the cumulative share of the period's amount up to and including it is at most 80 %, B when
-- it is above 80 % and at most 95 %, C above 95 %. The comparison is made on exact sums.
-- :SEARCH (empty for none) narrows the rows shown to the products of which a medicine holds the
-- text in its designation or in its DCI name (each on its own: a text across both finds nothing),
-- as plain text, ignoring case; ranks, shares and classes stay those of the whole period.
-- Évolution compares the boxes with the same dates one year earlier (29 February gives the 28th),
-- empty when there were none then.
-- Every row also carries the period's figures: products, class A products, boxes, the lines'
-- amount, and from the invoices the surcharges and the turnover (MONT_FACT+MONT_MAJ+MONT_MAJ_FAE,
-- as the monthly charts count it). A period without sale, or a search that finds nothing, gives
-- one row with these figures alone (an empty RANG).
-- The period's invoices are found through the invoice-date index and their lines through the
-- invoice-number index; no pass over every line of the pharmacy.
WITH period AS MATERIALIZED (
SELECT MIN(f.num_fact) lo, MAX(f.num_fact) hi,
COALESCE(SUM(f.mont_maj + f.mont_maj_fae), 0) majorations,
COALESCE(SUM(f.mont_fact + (f.mont_maj + f.mont_maj_fae)), 0) ca
FROM facture f
WHERE f.date_fact >= CAST(:FIRST_DAY AS DATE) AND f.date_fact < CAST(:LAST_DAY AS DATE) + 1
AND (CAST(:FUND AS TEXT) = '' OR LEFT(f.code_centre_as, 1) = CAST(:FUND AS TEXT))
),
medicines AS MATERIALIZED (
SELECT m.num_enr,
CASE WHEN CAST(:GROUPING AS TEXT) = 'D' AND COALESCE(TRIM(m.code_dci), '') <> '' THEN 'D' || TRIM(m.code_dci)
ELSE 'E' || m.num_enr END product,
CONCAT(m.nom_com, ' ', m.dosage, ' ', m.conditionnement, ' ', forme.libelle_court)::VARCHAR(100) designation,
m.nom_dci
FROM medicament m
LEFT JOIN forme ON forme.code_forme = m.code_forme
),
-- The products, numbered: the lines carry the number, narrower to sort than the key.
products AS MATERIALIZED (
SELECT m.product, DENSE_RANK() OVER (ORDER BY m.product COLLATE "C")::INTEGER id,
(CASE WHEN m.product LIKE 'D%' THEN MIN(m.nom_dci) OVER (PARTITION BY m.product)
ELSE m.designation END)::VARCHAR(100) designation,
MIN(m.nom_dci) OVER (PARTITION BY m.product) nom_dci,
m.num_enr
FROM medicines m
),
matching AS (
SELECT DISTINCT m.product FROM medicines m
WHERE CAST(:SEARCH AS TEXT) = ''
OR STRPOS(UPPER(m.designation), UPPER(CAST(:SEARCH AS TEXT))) > 0
OR STRPOS(UPPER(COALESCE(m.nom_dci, '')), UPPER(CAST(:SEARCH AS TEXT))) > 0
),
-- The period's lines: one pass over the invoice-number index between the period's first and last
-- invoice numbers (the dispensing application numbers its invoices in date order), each line
-- kept only when its invoice is one of the period's, hashed from the invoice-date index. Much
-- cheaper than one index probe per invoice; should the numbers not follow the dates, the pass
-- grows but the rows stay the same.
-- Patients and invoices are distinct counts within each product. A patient is an insured number
-- and a rank taken as a pair (glued together, number 99900000001 rank 12 and number 999000000011
-- rank 2 would be one), a missing rank being the empty one; an invoice without insured number has
-- no patient. The period's invoices are numbered before their lines are read: each patient gets
-- one number (equal pairs compared byte by byte, in one sort of the period's invoices), each
-- invoice its own, so that the counts over the half million lines of a year compare integers,
-- not pairs of texts.
lines AS (
SELECT p.id, f.patient, f.invoice, d.qte, d.mont
FROM period b
JOIN detail_fact d ON d.num_fact >= b.lo AND d.num_fact <= b.hi
JOIN (SELECT f.num_fact,
CASE WHEN f.num_assure IS NOT NULL
THEN DENSE_RANK() OVER (ORDER BY f.num_assure COLLATE "C", COALESCE(f.rang_ad, '') COLLATE "C") END::INTEGER patient,
ROW_NUMBER() OVER (ORDER BY f.num_assure COLLATE "C", COALESCE(f.rang_ad, '') COLLATE "C")::INTEGER invoice
FROM facture f
WHERE f.date_fact >= CAST(:FIRST_DAY AS DATE) AND f.date_fact < CAST(:LAST_DAY AS DATE) + 1
AND (CAST(:FUND AS TEXT) = '' OR LEFT(f.code_centre_as, 1) = CAST(:FUND AS TEXT))) f ON f.num_fact = d.num_fact
JOIN products p ON p.num_enr = d.num_enr
),
sales AS (
SELECT n.product, n.designation, n.nom_dci, s.boites, s.montant, s.patients, s.factures
FROM (SELECT l.id, SUM(l.qte) boites, SUM(l.mont) montant,
COUNT(DISTINCT l.patient) patients, COUNT(DISTINCT l.invoice) factures
FROM lines l GROUP BY l.id) s
JOIN (SELECT DISTINCT p.id, p.product, p.designation, p.nom_dci FROM products p) n ON n.id = s.id
),
ranked AS (
SELECT s.*,
ROW_NUMBER() OVER w rang,
SUM(s.montant) OVER w cumul_montant,
SUM(s.montant) OVER () total
FROM sales s
WINDOW w AS (ORDER BY s.montant DESC, s.designation COLLATE "C", s.product COLLATE "C" ROWS UNBOUNDED PRECEDING)
),
classed AS (
SELECT r.*,
(CASE WHEN r.cumul_montant * 100 <= r.total * 80 THEN 'A'
WHEN r.cumul_montant * 100 <= r.total * 95 THEN 'B'
ELSE 'C' END)::VARCHAR(1) classe
FROM ranked r
),
-- The same dates one year earlier, read the same way. The count beside the first and last invoice
-- numbers keeps them read through the invoice-date index: asked for them alone, the server would
-- walk the invoice-number index from one end until it met the dates. When every invoice numbered
-- between the two is of those dates and of the fund (counted on the invoice-number index alone),
-- every line in that stretch is theirs and the invoices need not be read again; otherwise each
-- line's invoice is checked. Only one of the two branches runs. The lines are summed per
-- medicine before their products are looked up.
last_year AS MATERIALIZED (
SELECT MIN(f.num_fact) lo, MAX(f.num_fact) hi, COUNT(*) invoices FROM facture f
WHERE f.date_fact >= CAST(CAST(:FIRST_DAY AS DATE) - INTERVAL '1 year' AS DATE)
AND f.date_fact < CAST(CAST(:LAST_DAY AS DATE) - INTERVAL '1 year' AS DATE) + 1
AND (CAST(:FUND AS TEXT) = '' OR LEFT(f.code_centre_as, 1) = CAST(:FUND AS TEXT))
),
last_year_whole AS MATERIALIZED (
SELECT (SELECT COUNT(*) FROM facture f WHERE f.num_fact >= b.lo AND f.num_fact <= b.hi) = b.invoices whole
FROM last_year b
),
year_before AS (
SELECT p.product, SUM(l.boites) boites
FROM (SELECT d.num_enr, SUM(d.qte) boites
FROM last_year b
JOIN detail_fact d ON d.num_fact >= b.lo AND d.num_fact <= b.hi
WHERE (SELECT w.whole FROM last_year_whole w)
GROUP BY d.num_enr
UNION ALL
SELECT d.num_enr, SUM(d.qte)
FROM last_year b
JOIN detail_fact d ON d.num_fact >= b.lo AND d.num_fact <= b.hi
JOIN facture f ON f.num_fact = d.num_fact
WHERE NOT (SELECT w.whole FROM last_year_whole w) AND f.date_fact >= CAST(CAST(:FIRST_DAY AS DATE) - INTERVAL '1 year' AS DATE)
AND f.date_fact < CAST(CAST(:LAST_DAY AS DATE) - INTERVAL '1 year' AS DATE) + 1
AND (CAST(:FUND AS TEXT) = '' OR LEFT(f.code_centre_as, 1) = CAST(:FUND AS TEXT))
GROUP BY d.num_enr) l
JOIN products p ON p.num_enr = l.num_enr
GROUP BY 1
),
totals AS (
SELECT (SELECT COUNT(*) FROM sales) nb_produits,
(SELECT COUNT(*) FROM classed WHERE classe = 'A') nb_classe_a,
COALESCE((SELECT SUM(boites) FROM sales), 0) boites_total,
COALESCE((SELECT SUM(montant) FROM sales), 0) montant_lignes,
i.majorations, i.ca
FROM period i
)
SELECT c.rang, c.designation, c.nom_dci dci, c.boites, c.montant,
ROUND(c.montant * 100 / NULLIF(c.total, 0), 2) part,
ROUND(c.cumul_montant * 100 / NULLIF(c.total, 0), 2) cumul,
c.classe, c.patients, c.factures,
ROUND(c.montant / NULLIF(c.boites, 0), 2) prix_moyen,
ROUND((c.boites - y.boites) * 100.0 / NULLIF(y.boites, 0), 1) evolution,
c.product produit,
t.nb_produits, t.nb_classe_a, t.boites_total, t.montant_lignes, t.majorations, t.ca
FROM totals t
LEFT JOIN (classed c
LEFT JOIN year_before y ON y.product = c.product) ON c.product IN (SELECT product FROM matching)
ORDER BY c.rang

-- The boxes of the shorter lines (less than 28 days) on the observance's dispensings, over the last
-- :MONTHS months up to :TODAY: for each beneficiary (insured number and rank, a missing rank the
-- empty one) and treatment, the quantities of the lines under 28 days of the treatment's molecule on
-- the invoices of the period that hold a line of 28 days or more of that molecule. The observance
-- statement counts the boxes of the long lines; the program adds these to them. Sent beside it on a
-- session of its own, so that both passes over the period's lines run at once.
-- The same definitions as the observance statement: a treatment is a molecule (the DCI code, the
-- medicine itself without one), the period's invoices are read through the stretch of their numbers.
WITH bounds AS MATERIALIZED (
SELECT MIN(f.num_fact) lo, MAX(f.num_fact) hi, COUNT(*) invoices
FROM facture f
WHERE f.date_fact BETWEEN CAST(CAST(:TODAY AS DATE) - MAKE_INTERVAL(months => CAST(:MONTHS AS INTEGER)) AS DATE)
AND CAST(:TODAY AS DATE)
)
SELECT f.num_assure, COALESCE(f.rang_ad, '') rang_ad, s.treatment, SUM(s.qte) boites
FROM (
SELECT s.num_fact, l.treatment, s.qte
FROM bounds b
JOIN detail_fact s ON s.num_fact >= b.lo AND s.num_fact <= b.hi
JOIN medicament sm ON sm.num_enr = s.num_enr
JOIN (SELECT DISTINCT l.num_fact,
CASE WHEN COALESCE(TRIM(lm.code_dci), '') = '' THEN 'E' || lm.num_enr ELSE 'D' || TRIM(lm.code_dci) END treatment
FROM bounds b
JOIN detail_fact l ON l.num_fact >= b.lo AND l.num_fact <= b.hi
JOIN medicament lm ON lm.num_enr = l.num_enr
WHERE l.duree_trait >= 28 OFFSET 0) l ON l.num_fact = s.num_fact
WHERE s.duree_trait < 28
AND l.treatment = CASE WHEN COALESCE(TRIM(sm.code_dci), '') = '' THEN 'E' || sm.num_enr ELSE 'D' || TRIM(sm.code_dci) END
) s
JOIN facture f ON f.num_fact = s.num_fact
WHERE f.date_fact BETWEEN CAST(CAST(:TODAY AS DATE) - MAKE_INTERVAL(months => CAST(:MONTHS AS INTEGER)) AS DATE)
AND CAST(:TODAY AS DATE)
GROUP BY 1, 2, 3

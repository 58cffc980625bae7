-- Every dispensing, in the current and the previous calendar year, of the medicines whose
-- commercial or DCI designation matches the search, one row per invoice, medicine and
-- treatment length, with the treatment follow-up; newest first.
-- A search that reaches few invoice lines follows the medicine index to each line and its invoice;
-- one that reaches many (the count below, over all years) joins them with the two years' invoices,
-- read through the date index. Both ways return the same rows. The rows are grouped, followed up
-- and ordered on one sort: by age (today minus the invoice date, so newest first), invoice,
-- medicine and treatment length.
WITH searched AS MATERIALIZED (
SELECT m.num_enr, m.nom_dci, m.code_dci,
CONCAT(m.nom_com, ' ' , m.dosage , ' ' , m.conditionnement,' ' , forme.libelle_court )::VARCHAR(100) designation
FROM medicament m JOIN forme ON m.code_forme=forme.code_forme
WHERE CONCAT(m.nom_com, ' ' , m.dosage , ' ' , m.conditionnement,' ' , forme.libelle_court )::VARCHAR(100)|| ' ' ||CONCAT(m.nom_dci, ' ' , m.dosage , ' ' , m.conditionnement,' ' , forme.libelle_court )::VARCHAR(100)    &SEARCH
),
many AS MATERIALIZED (
SELECT COUNT(*) >= 40000 AS lines FROM
(SELECT 1 FROM detail_fact WHERE num_enr IN (SELECT num_enr FROM searched) LIMIT 40000) c
),
dispensed AS (
SELECT df.num_fact, df.num_enr, df.duree_trait, df.qte, df.ppa, df.mont, df.mont_as,
f.date_fact::DATE date_fact, f.code_centre_as, f.num_assure, f.rang_ad
FROM searched s
JOIN detail_fact df ON df.num_enr = s.num_enr
JOIN facture f ON f.num_fact = df.num_fact
WHERE NOT (SELECT lines FROM many)
AND f.date_fact >= make_date(EXTRACT(YEAR FROM CURRENT_DATE)::INTEGER - 1, 1, 1)
AND f.date_fact < make_date(EXTRACT(YEAR FROM CURRENT_DATE)::INTEGER + 1, 1, 1)
UNION ALL
SELECT df.num_fact, df.num_enr, df.duree_trait, df.qte, df.ppa, df.mont, df.mont_as,
f.date_fact::DATE, f.code_centre_as, f.num_assure, f.rang_ad
FROM detail_fact df
JOIN facture f ON f.num_fact = df.num_fact
WHERE (SELECT lines FROM many)
AND df.num_enr = ANY (ARRAY(SELECT num_enr FROM searched))
AND f.date_fact >= make_date(EXTRACT(YEAR FROM CURRENT_DATE)::INTEGER - 1, 1, 1)
AND f.date_fact < make_date(EXTRACT(YEAR FROM CURRENT_DATE)::INTEGER + 1, 1, 1)
),
grouped AS (
SELECT d.num_fact, d.num_enr, d.duree_trait, d.date_fact, d.code_centre_as,
CURRENT_DATE - d.date_fact age, d.designation, d.nom_dci, d.code_dci,
d.num_assure, d.rang_ad, d.nom, d.prenom,
SUM(d.qte) qte, MAX(d.ppa) ppa, SUM(d.mont) mont, SUM(d.mont_as) mont_as,
MAX(MAX(d.duree_trait)) OVER (PARTITION BY CURRENT_DATE - d.date_fact, d.num_fact, d.num_enr) qsp
FROM (SELECT x.*, CONCAT(m.nom_com, ' ' , m.dosage , ' ' , m.conditionnement,' ' , forme.libelle_court )::VARCHAR(100) designation,
      m.nom_dci, m.code_dci, b.nom, b.prenom
      FROM dispensed x
      JOIN medicament m ON m.num_enr = x.num_enr
      JOIN forme ON forme.code_forme = m.code_forme
      JOIN beneficiaire b ON b.num_assure = x.num_assure AND b.rang_ad = x.rang_ad) d
GROUP BY CURRENT_DATE - d.date_fact, d.num_fact, d.num_enr, d.duree_trait, d.date_fact, d.code_centre_as,
d.designation, d.nom_dci, d.code_dci, d.num_assure, d.rang_ad, d.nom, d.prenom
)
SELECT g.num_enr, g.date_fact, g.num_fact, g.designation, g.nom_dci, g.code_dci, g.duree_trait,
g.qte, g.ppa, g.mont, g.mont_as,
concat(g.num_assure, '-', g.rang_ad)::VARCHAR(15) num_ass,
CONCAT(g.nom,' ', g.prenom)::VARCHAR(50) benificiaire,
(CASE WHEN LEFT(g.code_centre_as,1)='1' THEN 'CNAS'
WHEN LEFT(g.code_centre_as,1)='2' THEN 'CASNOS'
ELSE 'INCONNU' END)::VARCHAR(8) caisse,
g.num_fact, g.num_enr,
CASE
WHEN ((g.qsp - g.age) >= -1) AND (g.qsp > 40) THEN (g.qsp - g.age)
ELSE 0 END J_R,
CASE
WHEN ((g.qsp - g.age) >= -10) AND (g.qsp > 40) THEN g.date_fact + g.qsp::INTEGER
ELSE NULL END P_O
FROM grouped g
ORDER BY g.age, g.num_fact, g.num_enr, g.duree_trait

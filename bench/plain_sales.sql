-- Sales by medicine, every fund, from $1 to $2 (both days included), written plainly from the
-- sales page's rule, for the benchmark to compare the page with: the period's invoices joined to
-- their lines and grouped by medicine; the same for the same dates one year earlier; the period's
-- invoices summed for their surcharges and turnover. No tuning, no session setting.
--   boxes and amount: sums of the lines; patients: distinct insured number and rank pairs (a
--   missing rank is the empty one, no number no patient); invoices: distinct invoice numbers;
--   rank: amount descending, then designation, then product key (byte order); class A up to
--   80 % of the amount cumulated, B up to 95 %, C beyond; évolution: boxes against those of the
--   same dates a year before.
-- $1 and $2 are dates (the benchmark writes them in as literals).
WITH sold AS (
    SELECT d.num_enr, SUM(d.qte) boites, SUM(d.mont) montant,
           COUNT(DISTINCT (f.num_assure, COALESCE(f.rang_ad, ''))) FILTER (WHERE f.num_assure IS NOT NULL) patients,
           COUNT(DISTINCT f.num_fact) factures
    FROM facture f
    JOIN detail_fact d ON d.num_fact = f.num_fact
    WHERE f.date_fact BETWEEN DATE $1 AND DATE $2
    GROUP BY d.num_enr
),
year_before AS (
    SELECT d.num_enr, SUM(d.qte) boites
    FROM facture f
    JOIN detail_fact d ON d.num_fact = f.num_fact
    WHERE f.date_fact BETWEEN CAST(DATE $1 - INTERVAL '1 year' AS DATE) AND CAST(DATE $2 - INTERVAL '1 year' AS DATE)
    GROUP BY d.num_enr
),
invoices AS (
    SELECT COALESCE(SUM(f.mont_maj + f.mont_maj_fae), 0) majorations,
           COALESCE(SUM(f.mont_fact + f.mont_maj + f.mont_maj_fae), 0) ca
    FROM facture f
    WHERE f.date_fact BETWEEN DATE $1 AND DATE $2
),
ranked AS (
    SELECT s.*, 'E' || m.num_enr produit, m.nom_dci,
           CONCAT(m.nom_com, ' ', m.dosage, ' ', m.conditionnement, ' ', fo.libelle_court)::VARCHAR(100) designation,
           ROW_NUMBER() OVER w rang, SUM(s.montant) OVER w cumul_montant, SUM(s.montant) OVER () total
    FROM sold s
    JOIN medicament m ON m.num_enr = s.num_enr
    LEFT JOIN forme fo ON fo.code_forme = m.code_forme
    WINDOW w AS (ORDER BY s.montant DESC,
                 CONCAT(m.nom_com, ' ', m.dosage, ' ', m.conditionnement, ' ', fo.libelle_court)::VARCHAR(100) COLLATE "C",
                 'E' || m.num_enr COLLATE "C" ROWS UNBOUNDED PRECEDING)
),
classed AS (
    SELECT r.*, CASE WHEN r.cumul_montant * 100 <= r.total * 80 THEN 'A'
                     WHEN r.cumul_montant * 100 <= r.total * 95 THEN 'B' ELSE 'C' END classe
    FROM ranked r
)
SELECT c.rang, c.designation, c.nom_dci dci, c.boites, c.montant,
       ROUND(c.montant * 100 / c.total, 2) part, ROUND(c.cumul_montant * 100 / c.total, 2) cumul,
       c.classe, c.patients, c.factures, ROUND(c.montant / NULLIF(c.boites, 0), 2) prix_moyen,
       ROUND((c.boites - y.boites) * 100.0 / NULLIF(y.boites, 0), 1) evolution, c.produit,
       COUNT(*) OVER () nb_produits, COUNT(*) FILTER (WHERE c.classe = 'A') OVER () nb_classe_a,
       SUM(c.boites) OVER () boites_total, SUM(c.montant) OVER () montant_lignes, i.majorations, i.ca
FROM classed c
LEFT JOIN year_before y ON y.num_enr = c.num_enr
CROSS JOIN invoices i
ORDER BY c.rang;

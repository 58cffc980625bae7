-- Observance of the chronic treatments over the $2 months up to $1 (every fund, every status, no
-- search: every chronic treatment), written plainly from the observance page's rule, for the
-- benchmark to compare the page with: the period's invoices joined to their lines, grouped by
-- invoice and treatment into dispensings, then by treatment. No tuning, no session setting.
--   treatment: insured number and rank (a missing rank is the empty one) and molecule (the DCI
--   code, the medicine itself without one); dispensing: an invoice of the treatment in the
--   period whose longest line is of 28 days or more (its supply), its boxes all its lines';
--   chronic: dispensings on two dates or more, the first one 91 days or more before $1 counted
--   both ends; coverage: each dispensing from its date or from the day after the previous
--   coverage ends, whichever is later (dispensings by date, then invoice number), days after $1
--   not counted; status: "Interrompu" more than 30 days after the coverage ended, else
--   "Observant" from 80 %, "Partiel" from 50 %, "Faible"; fund: the latest dispensing's.
-- $1 is a date, $2 a number of months (the benchmark writes them in as literals).
WITH dispensings AS (
    SELECT f.num_fact, f.date_fact, f.code_centre_as, f.num_assure, COALESCE(f.rang_ad, '') rang_ad,
           CASE WHEN COALESCE(TRIM(m.code_dci), '') = '' THEN 'E' || m.num_enr ELSE 'D' || TRIM(m.code_dci) END treatment,
           MAX(d.duree_trait) supply, SUM(d.qte) boxes
    FROM facture f
    JOIN detail_fact d ON d.num_fact = f.num_fact
    JOIN medicament m ON m.num_enr = d.num_enr
    WHERE f.date_fact BETWEEN CAST(DATE $1 - MAKE_INTERVAL(months => $2) AS DATE) AND DATE $1
    GROUP BY 1, 2, 3, 4, 5, 6
    HAVING MAX(d.duree_trait) >= 28
),
-- Coverage end of dispensing i: S(i) - 1 + the greatest of date(j) - S(j - 1) for j up to i, S
-- the running sum of the supplies.
running AS (
    SELECT d.*, SUM(d.supply) OVER w supplied,
           ROW_NUMBER() OVER (PARTITION BY d.num_assure, d.rang_ad, d.treatment
                              ORDER BY d.date_fact DESC, LENGTH(d.num_fact) DESC, d.num_fact DESC) from_latest
    FROM dispensings d
    WINDOW w AS (PARTITION BY d.num_assure, d.rang_ad, d.treatment
                 ORDER BY d.date_fact, LENGTH(d.num_fact), d.num_fact ROWS UNBOUNDED PRECEDING)
),
ends AS (
    SELECT r.*, MAX(r.date_fact - CAST(r.supplied - r.supply AS INTEGER)) OVER (
               PARTITION BY r.num_assure, r.rang_ad, r.treatment
               ORDER BY r.date_fact, LENGTH(r.num_fact), r.num_fact ROWS UNBOUNDED PRECEDING)
           + CAST(r.supplied - 1 AS INTEGER) coverage_end
    FROM running r
),
treatments AS (
    SELECT e.num_assure, e.rang_ad, e.treatment, COUNT(*) delivrances, SUM(e.boxes) boites,
           MIN(e.date_fact) premiere, MAX(e.date_fact) derniere, MAX(e.coverage_end) fin_couverture,
           SUM(GREATEST(0, LEAST(e.coverage_end, DATE $1) - (e.coverage_end - e.supply + 1) + 1)) jours_couverts,
           DATE $1 - MIN(e.date_fact) + 1 jours_periode,
           MAX(e.code_centre_as) FILTER (WHERE e.from_latest = 1) code_centre_as
    FROM ends e
    GROUP BY e.num_assure, e.rang_ad, e.treatment
    HAVING COUNT(DISTINCT e.date_fact) >= 2 AND DATE $1 - MIN(e.date_fact) + 1 >= 91
),
molecules AS (
    SELECT CASE WHEN COALESCE(TRIM(m.code_dci), '') = '' THEN 'E' || m.num_enr ELSE 'D' || TRIM(m.code_dci) END treatment,
           MIN(CASE WHEN COALESCE(TRIM(m.code_dci), '') = '' THEN CONCAT(m.nom_com, ' ', m.dosage, ' ', m.conditionnement, ' ', fo.libelle_court)
                    ELSE m.nom_dci END)::VARCHAR(100) molecule
    FROM medicament m
    LEFT JOIN forme fo ON fo.code_forme = m.code_forme
    GROUP BY 1
)
SELECT CONCAT(b.nom, ' ', b.prenom)::VARCHAR(50) beneficiaire, CONCAT(t.num_assure, '-', t.rang_ad)::VARCHAR(15) num_ass,
       CASE LEFT(t.code_centre_as, 1) WHEN '1' THEN 'CNAS' WHEN '2' THEN 'CASNOS' ELSE 'INCONNU' END caisse,
       mo.molecule, t.delivrances, t.boites, t.premiere, t.derniere, t.fin_couverture, t.jours_couverts,
       t.jours_periode, ROUND(t.jours_couverts * 100.0 / t.jours_periode, 1) observance,
       CASE WHEN DATE $1 - t.fin_couverture > 30 THEN 'Interrompu'
            WHEN ROUND(t.jours_couverts * 100.0 / t.jours_periode, 1) >= 80 THEN 'Observant'
            WHEN ROUND(t.jours_couverts * 100.0 / t.jours_periode, 1) >= 50 THEN 'Partiel'
            ELSE 'Faible' END statut,
       GREATEST(0, DATE $1 - t.fin_couverture) jours_sans, t.num_assure, t.treatment, TRUE choisi
FROM treatments t
JOIN molecules mo ON mo.treatment = t.treatment
LEFT JOIN beneficiaire b ON b.num_assure = t.num_assure AND b.rang_ad = t.rang_ad
ORDER BY observance, beneficiaire, num_ass, mo.molecule, t.treatment;

-- Observance of the chronic treatments over the last :MONTHS months up to :TODAY (the workstation's
-- today): one row per chronic treatment, worst proportion of days covered first.
-- A treatment is a beneficiary and a molecule (the medicine itself when it has no DCI code), so a
-- switch to another brand of the molecule goes on the same treatment. A beneficiary is an insured
-- number and a rank, matched as a pair; a missing rank is the empty one.
-- A dispensing is one invoice of the treatment dated from the same day :MONTHS months before
-- :TODAY (included) to :TODAY: its supply is the longest duration of the treatment's lines on
-- it, its boxes their quantities' sum. Only supplies of 28 days or more count.
-- Here a treatment's boxes (boites) are those of its lines of 28 days or more: the boxes of its
-- shorter lines on its dispensings come from adherence_short_boxes, which runs beside this
-- statement on a session of its own, and the program adds them (patients/adherence_statement.h).
-- A treatment is chronic when it has counted dispensings on two different dates or more, and
-- when its first one (the index date) opens a span of 91 days or more up to :TODAY, both days
-- included: the proportion is worth nothing on a shorter span.
-- Coverage: the dispensings in date order, then invoice number; each covers its supply in days
-- from its date, or from the day after the previous coverage ends when that is later (the patient
-- finishes the boxes at home first). With S(i) the running sum of the supplies up to i,
-- dispensing i's coverage ends on S(i) - 1 + the greatest of date(j) - S(j - 1) for j up to i:
-- one window pass, no recursion. Only covered days up to :TODAY count (a stockpile that runs
-- beyond it covers nothing yet); none come before the index date.
-- Observance = covered days / days from the index date to :TODAY, both included, in % with one
-- decimal. Status: "Interrompu" when the coverage ended more than 30 days before :TODAY,
-- otherwise "Observant" from 80 %, "Partiel" from 50 %, "Faible" below.
-- The fund is that of the latest dispensing's invoice. The molecule's name is its DCI name (the
-- first in alphabetical order should its medicines spell it differently), or the medicine's
-- designation for a medicine without DCI code.
-- The choices (:FUND empty or CNAS or CASNOS, :STATUS empty or a status, :SEARCH empty or a part
-- of the DCI name or of the designation of one of the molecule's medicines, whatever the brand
-- dispensed, matched as plain text without regard to case) set CHOISI; the rows returned are the chosen treatments and every other
-- chronic treatment of their insured numbers (all ranks), for the household's calendar.
WITH choice AS MATERIALIZED (
SELECT CAST(:TODAY AS DATE) today,
CAST(CAST(:TODAY AS DATE) - MAKE_INTERVAL(months => CAST(:MONTHS AS INTEGER)) AS DATE) first_day,
CAST(:FUND AS TEXT) fund, CAST(:STATUS AS TEXT) status, LOWER(CAST(:SEARCH AS TEXT)) search
),
medicine AS (
SELECT m.num_enr,
CASE WHEN COALESCE(TRIM(m.code_dci), '') = '' THEN 'E' || m.num_enr ELSE 'D' || TRIM(m.code_dci) END treatment,
CONCAT(m.nom_com, ' ', m.dosage, ' ', m.conditionnement, ' ', fo.libelle_court) designation,
m.nom_dci
FROM medicament m
LEFT JOIN forme fo ON fo.code_forme = m.code_forme
),
molecule AS (
SELECT md.treatment,
CASE WHEN LEFT(md.treatment, 1) = 'D' THEN MIN(md.nom_dci) ELSE MIN(md.designation) END::VARCHAR(100) molecule,
BOOL_OR(c.search = '' OR STRPOS(LOWER(COALESCE(md.nom_dci, '')), c.search) > 0
OR STRPOS(LOWER(md.designation), c.search) > 0) found
FROM medicine md, choice c
GROUP BY md.treatment
),
-- The period's first and last invoice numbers, from the invoice-date index (the count beside them
-- keeps the server from walking the invoice-number index from one end until it meets the dates).
-- The dates are written from the parameters, not read from choice, so that the server may share
-- this read between parallel workers.
bounds AS MATERIALIZED (
SELECT MIN(f.num_fact) lo, MAX(f.num_fact) hi, COUNT(*) invoices
FROM facture f
WHERE f.date_fact BETWEEN CAST(CAST(:TODAY AS DATE) - MAKE_INTERVAL(months => CAST(:MONTHS AS INTEGER)) AS DATE)
AND CAST(:TODAY AS DATE)
),
-- The period's lines of 28 days or more: only their invoices and treatments make dispensings.
-- Read in one pass over the invoice-number index between those numbers (the dispensing
-- application numbers its invoices in date order), each line kept only when its invoice is dated
-- in the period. Should the numbers not follow the dates, the pass grows but the rows stay the same.
long_lines AS (
SELECT d.num_fact, f.date_fact::DATE date_fact, f.code_centre_as, f.num_assure, COALESCE(f.rang_ad, '') rang_ad,
md.treatment, d.qte, d.duree_trait
FROM bounds b
JOIN detail_fact d ON d.num_fact >= b.lo AND d.num_fact <= b.hi
JOIN facture f ON f.num_fact = d.num_fact
JOIN medicine md ON md.num_enr = d.num_enr
CROSS JOIN choice c
WHERE d.duree_trait >= 28 AND f.date_fact BETWEEN c.first_day AND c.today
),
-- The lines grouped into dispensings in the order of the window passes below, which then need no
-- sort of their own (the invoice number is the detail line's, so that the server keeps every
-- grouping column rather than the invoice's key alone).
dispensings AS (
SELECT l.num_fact, LENGTH(l.num_fact) fact_length, l.date_fact, l.code_centre_as, l.num_assure, l.rang_ad,
l.treatment, MAX(l.duree_trait) supply, SUM(l.qte) boxes
FROM long_lines l
GROUP BY l.num_assure, l.rang_ad, l.treatment, l.date_fact, LENGTH(l.num_fact), l.num_fact, l.code_centre_as
),
running AS (
SELECT d.*, SUM(d.supply) OVER w supplied,
LEAD(d.date_fact) OVER w IS NULL latest
FROM dispensings d
WINDOW w AS (PARTITION BY d.num_assure, d.rang_ad, d.treatment
ORDER BY d.date_fact, d.fact_length, d.num_fact ROWS UNBOUNDED PRECEDING)
),
covered AS (
SELECT r.*, MAX(r.date_fact - CAST(r.supplied - r.supply AS INTEGER)) OVER (
PARTITION BY r.num_assure, r.rang_ad, r.treatment
ORDER BY r.date_fact, r.fact_length, r.num_fact ROWS UNBOUNDED PRECEDING)
+ CAST(r.supplied - 1 AS INTEGER) coverage_end
FROM running r
),
treatments AS (
SELECT v.num_assure, v.rang_ad, v.treatment, COUNT(*) dispensings, SUM(v.boxes) boxes,
MIN(v.date_fact) first_date, MAX(v.date_fact) last_date, MAX(v.coverage_end) coverage_end,
SUM(GREATEST(0, LEAST(v.coverage_end, (SELECT c.today FROM choice c)) - (v.coverage_end - v.supply + 1) + 1)) covered_days,
(SELECT c.today FROM choice c) - MIN(v.date_fact) + 1 period_days,
MAX(v.code_centre_as) FILTER (WHERE v.latest) code_centre_as
FROM covered v
GROUP BY v.num_assure, v.rang_ad, v.treatment
HAVING MIN(v.date_fact) < MAX(v.date_fact) AND (SELECT c.today FROM choice c) - MIN(v.date_fact) + 1 >= 91
),
rated AS (
SELECT t.*,
ROUND(t.covered_days * 100.0 / t.period_days, 1) observance,
GREATEST(0, c.today - t.coverage_end) days_without,
(CASE WHEN LEFT(t.code_centre_as, 1) = '1' THEN 'CNAS'
WHEN LEFT(t.code_centre_as, 1) = '2' THEN 'CASNOS'
ELSE 'INCONNU' END)::VARCHAR(8) caisse,
(CASE WHEN c.today - t.coverage_end > 30 THEN 'Interrompu'
WHEN ROUND(t.covered_days * 100.0 / t.period_days, 1) >= 80 THEN 'Observant'
WHEN ROUND(t.covered_days * 100.0 / t.period_days, 1) >= 50 THEN 'Partiel'
ELSE 'Faible' END)::VARCHAR(10) statut
FROM treatments t
CROSS JOIN choice c
),
chosen AS (
SELECT r.*, (c.fund = '' OR r.caisse = c.fund) AND (c.status = '' OR r.statut = c.status)
AND r.treatment IN (SELECT mo.treatment FROM molecule mo WHERE mo.found) choisi
FROM rated r, choice c
),
households AS (
SELECT h.*, BOOL_OR(h.choisi) OVER (PARTITION BY h.num_assure) household_chosen
FROM chosen h
)
SELECT CONCAT(b.nom, ' ', b.prenom)::VARCHAR(50) beneficiaire,
CONCAT(h.num_assure, '-', h.rang_ad)::VARCHAR(15) num_ass,
h.caisse, mo.molecule,
h.dispensings delivrances, h.boxes boites, h.first_date premiere, h.last_date derniere,
h.coverage_end fin_couverture, h.covered_days jours_couverts, h.period_days jours_periode,
h.observance, h.statut, h.days_without jours_sans, h.num_assure, h.rang_ad, h.treatment, h.choisi
FROM households h
JOIN molecule mo ON mo.treatment = h.treatment
LEFT JOIN beneficiaire b ON b.num_assure = h.num_assure AND b.rang_ad = h.rang_ad
WHERE h.household_chosen
ORDER BY h.observance, beneficiaire, num_ass, mo.molecule, h.treatment

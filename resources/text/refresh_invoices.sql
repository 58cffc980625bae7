-- Every invoice figure of a refresh run, from one read of FACTURE: the current batches, the last
-- eight days, and the months, quarters, half-years and years of this year and the three before
-- it, for every fund together and for each first character of CODE_CENTRE_AS, each year whole
-- and cut at today's day and month, and each month's year to date (kind to_month). The sums are
-- made per day first and then added up, so that each total is the very sum a statement per period
-- makes; the year rows carry the divisions of the annual comparisons, and the month and to_month
-- rows their average invoice, made here as the server makes them there. The beneficiaries are kept
-- per year with the months they came in and their first day, per fund: the program counts the
-- distinct beneficiaries of any period from these combinations.
-- :D is today's day of the year, the divisor of the cut years' average per day.
WITH invoice AS MATERIALIZED (
    SELECT DATE_FACT AS invoice_day,
           date_part('year', DATE_FACT)::int AS invoice_year,
           1 << (date_part('month', DATE_FACT)::int - 1) AS month_bit,
           CASE LEFT(CODE_CENTRE_AS, 1) WHEN '1' THEN '1' WHEN '2' THEN '2' ELSE '-' END AS fund,
           COALESCE(NUM_BORD = ANY (ARRAY(SELECT NUM_BORD FROM CENTRE)), false) AS in_batch,
           LEFT(CODE_CENTRE, 1) AS centre,
           NUM_ASSURE || RANG_AD AS beneficiary,
           MONT_FACT, MONT_AS, MONT_MAJ,
           MONT_FACT + MONT_MAJ + MONT_MAJ_FAE AS turnover,
           MONT_OFF + MONT_MAJ + MONT_MAJ_FAE AS total
    FROM FACTURE
    WHERE DATE_FACT >= make_date(EXTRACT(YEAR FROM CURRENT_DATE)::int - 3, 1, 1)
       OR NUM_BORD = ANY (ARRAY(SELECT NUM_BORD FROM CENTRE))
),
day_sum AS (
    SELECT invoice_day, fund, in_batch, CASE WHEN in_batch THEN centre END AS centre,
           COUNT(*) AS invoices, SUM(MONT_FACT) AS ppa, SUM(MONT_AS) AS ass, SUM(MONT_MAJ) AS maj,
           SUM(turnover) AS turnover, COUNT(turnover) AS counted, SUM(total) AS total
    FROM invoice
    GROUP BY 1, 2, 3, 4
),
dated AS (
    SELECT d.*, EXTRACT(YEAR FROM invoice_day)::int AS y, EXTRACT(MONTH FROM invoice_day)::int AS m,
           (EXTRACT(MONTH FROM invoice_day)::int + 2) / 3 AS q, (EXTRACT(MONTH FROM invoice_day)::int + 5) / 6 AS h,
           invoice_day BETWEEN TO_CHAR(invoice_day, 'YYYY/01/01')::DATE
               AND TO_CHAR((CURRENT_DATE + (EXTRACT(YEAR FROM invoice_day) - EXTRACT(YEAR FROM CURRENT_DATE)) * INTERVAL '1 YEAR'), 'YYYY/MM/DD')::DATE
               AS in_cut,
           CASE WHEN invoice_day::date BETWEEN CURRENT_DATE - 7 AND CURRENT_DATE THEN CURRENT_DATE - invoice_day::date END AS days_back
    FROM day_sum d
),
rolled AS (
    SELECT CASE WHEN GROUPING(in_batch) = 0 THEN 'batch'
                WHEN GROUPING(days_back) = 0 THEN 'day'
                WHEN GROUPING(m) = 0 THEN 'month'
                WHEN GROUPING(q) = 0 THEN 'quarter'
                WHEN GROUPING(h) = 0 THEN 'half'
                WHEN GROUPING(in_cut) = 0 THEN 'cut'
                ELSE 'year' END AS kind,
           y,
           COALESCE(m, q, h, days_back) AS part,
           CASE WHEN GROUPING(in_batch) = 0 THEN centre WHEN GROUPING(fund) = 0 THEN fund ELSE '' END AS fund,
           in_batch, in_cut, days_back,
           SUM(invoices) AS invoices, SUM(ppa) AS ppa, SUM(ass) AS ass, SUM(maj) AS maj,
           SUM(turnover) AS turnover, SUM(counted) AS counted, SUM(total) AS total
    FROM dated
    GROUP BY GROUPING SETS ((in_batch, centre), (days_back), (y, m), (y, m, fund), (y, q), (y, q, fund), (y, h),
                            (y, h, fund), (y), (y, fund), (y, in_cut), (y, in_cut, fund))
),
kept AS (
    SELECT * FROM rolled
    WHERE CASE kind WHEN 'batch' THEN in_batch WHEN 'day' THEN days_back IS NOT NULL
                    WHEN 'cut' THEN in_cut ELSE true END
),
cut_end AS MATERIALIZED (
    SELECT y, TO_CHAR((CURRENT_DATE + (y - EXTRACT(YEAR FROM CURRENT_DATE)) * INTERVAL '1 YEAR'), 'YYYY/MM/DD')::DATE AS last_day
    FROM generate_series(EXTRACT(YEAR FROM CURRENT_DATE)::int - 3, EXTRACT(YEAR FROM CURRENT_DATE)::int) AS y
),
-- One row per beneficiary and year: the months he came in and whether he came before the cut,
-- among every fund and within each fund.
person AS (
    SELECT p.invoice_year, p.months, p.months_1, p.months_2,
           p.first_day <= e.last_day AS came, p.first_day_1 <= e.last_day AS came_1,
           p.first_day_2 <= e.last_day AS came_2
    FROM (
        SELECT invoice_year, beneficiary,
               bit_or(month_bit) AS months,
               bit_or(month_bit) FILTER (WHERE fund = '1') AS months_1,
               bit_or(month_bit) FILTER (WHERE fund = '2') AS months_2,
               min(invoice_day) AS first_day,
               min(invoice_day) FILTER (WHERE fund = '1') AS first_day_1,
               min(invoice_day) FILTER (WHERE fund = '2') AS first_day_2
        FROM invoice
        WHERE beneficiary IS NOT NULL
        GROUP BY 1, 2
    ) p
    JOIN cut_end e ON e.y = p.invoice_year
)
-- kind, y (the year), part (month, quarter, half-year, days back, or the months of a
-- combination), fund ('' every fund, '1', '2', '-' any other; a batch row's centre digit), then
-- the figures; year_before: the year before has invoices under the same condition; in_cut: the
-- combination's beneficiaries came before the cut.
SELECT 'today' AS kind, EXTRACT(YEAR FROM CURRENT_DATE)::int AS y, NULL::int AS part, NULL::text AS fund,
       NULL::bigint AS invoices, NULL::numeric AS ppa, NULL::numeric AS ass, NULL::numeric AS maj,
       NULL::numeric AS turnover, NULL::numeric AS total, NULL::numeric AS average, NULL::numeric AS per_day,
       NULL::numeric AS before_turnover, NULL::numeric AS before_per_day, NULL::numeric AS growth,
       NULL::numeric AS per_day_growth, NULL::boolean AS year_before, NULL::boolean AS in_cut
UNION ALL
SELECT r.kind, r.y, r.part, r.fund, r.invoices::bigint, r.ppa, r.ass, r.maj, r.turnover, r.total,
       r.turnover / NULLIF(r.counted, 0),
       r.turnover / d.days,
       b.turnover,
       b.turnover / d.days,
       ((r.turnover - b.turnover) / NULLIF(b.turnover, 0)) * 100,
       ((r.turnover / d.days - b.turnover / d.days) / NULLIF(b.turnover / d.days, 0)) * 100,
       b.kind IS NOT NULL,
       NULL
FROM kept r
LEFT JOIN kept b ON b.kind = r.kind AND b.fund = r.fund AND b.y = r.y - 1
CROSS JOIN LATERAL (SELECT CASE r.kind WHEN 'cut' THEN :D::int ELSE 365 END) AS d(days)
WHERE r.kind IN ('year', 'cut')
UNION ALL
SELECT r.kind, r.y, r.part, r.fund, r.invoices::bigint, r.ppa, r.ass, r.maj, r.turnover, r.total,
       CASE WHEN r.kind = 'month' THEN r.turnover / NULLIF(r.counted, 0) END,
       NULL, NULL, NULL, NULL, NULL, NULL, NULL
FROM kept r
WHERE r.kind NOT IN ('year', 'cut')
UNION ALL
-- Each month's year to date: its year's months from January to it, added up.
SELECT 'to_month', r.y, r.part, r.fund, (SUM(r.invoices) OVER w)::bigint, SUM(r.ppa) OVER w, SUM(r.ass) OVER w,
       SUM(r.maj) OVER w, SUM(r.turnover) OVER w, SUM(r.total) OVER w,
       SUM(r.turnover) OVER w / NULLIF(SUM(r.counted) OVER w, 0),
       NULL, NULL, NULL, NULL, NULL, NULL, NULL
FROM kept r
WHERE r.kind = 'month'
WINDOW w AS (PARTITION BY r.y, r.fund ORDER BY r.part)
UNION ALL
SELECT 'people', invoice_year,
       CASE WHEN GROUPING(months) = 0 THEN months WHEN GROUPING(months_1) = 0 THEN months_1 ELSE months_2 END,
       CASE WHEN GROUPING(months) = 0 THEN '' WHEN GROUPING(months_1) = 0 THEN '1' ELSE '2' END,
       COUNT(*), NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
       CASE WHEN GROUPING(months) = 0 THEN came WHEN GROUPING(months_1) = 0 THEN came_1 ELSE came_2 END
FROM person
GROUP BY GROUPING SETS ((invoice_year, months, came), (invoice_year, months_1, came_1),
                        (invoice_year, months_2, came_2))
HAVING CASE WHEN GROUPING(months) = 0 THEN months WHEN GROUPING(months_1) = 0 THEN months_1 ELSE months_2 END
       IS NOT NULL

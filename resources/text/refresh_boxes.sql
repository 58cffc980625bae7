-- Every box figure of a refresh run, from one read of the invoice lines with their invoices: the
-- boxes of the months, quarters, half-years and years of this year and the three before it, for
-- every fund together and for each first character of CODE_CENTRE_AS, each year whole and cut
-- at today's day and month, and each month's year to date (kind to_month). The boxes are added
-- per day first, then per period.
-- kind, y (the year; the first row, of kind 'today', gives the current one), part (month,
-- quarter or half-year), fund ('' every fund, '1', '2', '-' any other), boxes.
WITH day_sum AS (
    SELECT A.DATE_FACT AS invoice_day,
           CASE LEFT(A.CODE_CENTRE_AS, 1) WHEN '1' THEN '1' WHEN '2' THEN '2' ELSE '-' END AS fund,
           SUM(B.QTE) AS boxes
    FROM FACTURE A JOIN DETAIL_FACT B ON A.NUM_FACT = B.NUM_FACT
    WHERE A.DATE_FACT >= make_date(EXTRACT(YEAR FROM CURRENT_DATE)::int - 3, 1, 1)
      AND A.DATE_FACT < make_date(EXTRACT(YEAR FROM CURRENT_DATE)::int + 1, 1, 1)
    GROUP BY 1, 2
),
dated AS (
    SELECT d.*, EXTRACT(YEAR FROM invoice_day)::int AS y, EXTRACT(MONTH FROM invoice_day)::int AS m,
           (EXTRACT(MONTH FROM invoice_day)::int + 2) / 3 AS q, (EXTRACT(MONTH FROM invoice_day)::int + 5) / 6 AS h,
           invoice_day BETWEEN TO_CHAR(invoice_day, 'YYYY/01/01')::DATE
               AND TO_CHAR((CURRENT_DATE + (EXTRACT(YEAR FROM invoice_day) - EXTRACT(YEAR FROM CURRENT_DATE)) * INTERVAL '1 YEAR'), 'YYYY/MM/DD')::DATE
               AS in_cut
    FROM day_sum d
),
rolled AS (
    SELECT CASE WHEN GROUPING(m) = 0 THEN 'month'
                WHEN GROUPING(q) = 0 THEN 'quarter'
                WHEN GROUPING(h) = 0 THEN 'half'
                WHEN GROUPING(in_cut) = 0 THEN 'cut'
                ELSE 'year' END AS kind,
           y,
           COALESCE(m, q, h) AS part,
           CASE WHEN GROUPING(fund) = 0 THEN fund ELSE '' END AS fund,
           in_cut,
           SUM(boxes)::bigint AS boxes
    FROM dated
    GROUP BY GROUPING SETS ((y, m), (y, m, fund), (y, q), (y, q, fund), (y, h), (y, h, fund), (y), (y, fund),
                            (y, in_cut), (y, in_cut, fund))
)
SELECT 'today' AS kind, EXTRACT(YEAR FROM CURRENT_DATE)::int AS y, NULL::int AS part, NULL::text AS fund,
       NULL::bigint AS boxes
UNION ALL
SELECT kind, y, part, fund, boxes
FROM rolled
WHERE kind <> 'cut' OR in_cut
UNION ALL
-- Each month's year to date: its year's months from January to it, added up.
SELECT 'to_month', y, part, fund, (SUM(boxes) OVER (PARTITION BY y, fund ORDER BY part))::bigint
FROM rolled
WHERE kind = 'month'

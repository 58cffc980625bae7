-- The turnover of each day from :FIRST_DAY to :LAST_DAY (both included) that has invoices, counted
-- as the monthly charts count a month's (MONT_FACT+MONT_MAJ+MONT_MAJ_FAE), in date order.
SELECT DATE_FACT JOUR,
SUM(MONT_FACT+MONT_MAJ+MONT_MAJ_FAE) MT_GLOBAL
FROM FACTURE
WHERE DATE_FACT BETWEEN CAST(:FIRST_DAY AS DATE) AND CAST(:LAST_DAY AS DATE)
GROUP BY 1
ORDER BY 1

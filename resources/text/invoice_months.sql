-- The first and last invoice dates, from the invoice-date index: the months a report can be made for.
SELECT MIN(DATE_FACT) PREMIER, MAX(DATE_FACT) DERNIER
FROM FACTURE

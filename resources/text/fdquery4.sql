-- The consumption history of the beneficiary :AD ("number-rank"): one row per invoice and
-- medicine with the treatment follow-up, newest first. The invoices are found through the
-- beneficiary index: every way of cutting :AD at a dash gives a candidate number and rank, and
-- the text comparison keeps exactly the beneficiary named.
SELECT n_fact, d_fact, designation, quant, qsp,
CASE
WHEN ((qsp - (CURRENT_DATE - d_fact)) >= -1) AND (qsp > 40) THEN
 (qsp - (CURRENT_DATE - d_fact))
ELSE 0 END J_R,
CASE
WHEN ((qsp - (CURRENT_DATE - d_fact)) >= -1) AND (qsp > 40) THEN
  d_fact + qsp::INTEGER
ELSE NULL END P_O
FROM
(SELECT B.NUM_FACT N_FACT, A.DATE_FACT::DATE D_FACT,
(TRIM(NOM_COM) || ' ' ||
COALESCE(TRIM(DOSAGE),'') || ' ' ||  COALESCE(TRIM(UNITE),'') || ' ' ||
COALESCE(TRIM(LIBELLE_COURT),'') || ' ' ||
COALESCE(TRIM(CONDITIONNEMENT),''))::VARCHAR(120) DESIGNATION,
SUM(QTE) QUANT,
MAX(DUREE_TRAIT) QSP
FROM FACTURE A
JOIN DETAIL_FACT B ON B.NUM_FACT = A.NUM_FACT
JOIN MEDICAMENT M ON M.NUM_ENR = B.NUM_ENR
JOIN FORME ON M.CODE_FORME = FORME.CODE_FORME
WHERE A.NUM_ASSURE||'-'||A.RANG_AD = :AD
AND (A.NUM_ASSURE, A.RANG_AD) IN
    (SELECT LEFT(:AD, P - 1), SUBSTR(:AD, P + 1)
     FROM generate_series(1, LENGTH(:AD)) P WHERE SUBSTR(:AD, P, 1) = '-')
GROUP BY B.NUM_FACT, B.NUM_ENR, A.DATE_FACT::DATE, DESIGNATION
) W
ORDER BY 2 DESC, 3, 1

SELECT (B.num_assure||'-'||B.rang_ad)::VARCHAR(15) N_ASSURE, 
(B.NOM || ' ' || B.prenom)::VARCHAR(50) ASSURE,  
MAX(F.date_fact::DATE) LAST_FACT,
COUNT(NUM_FACT) NB_FACT,
SUM(F.mont_fact) total_ppa,
code_centre,
code_centre_as,
(CASE WHEN LEFT(F.code_centre_as,1)='1' THEN 'CNAS'
WHEN LEFT(F.code_centre_as,1)='2' THEN 'CASNOS'
ELSE 'INCONNU' END)::VARCHAR(8) CAISSE,
taux_01 taux
FROM BENEFICIAIRE B
JOIN FACTURE F ON B.num_assure||B.rang_ad = F.num_assure||F.rang_ad
JOIN
(SELECT num_ass,taux_01 FROM 
(SELECT (num_assure||rang_ad)::varchar(15) num_ass , date_fact, (CASE WHEN taux='1' THEN '80%' ELSE '100%' END)::varchar(4) taux_01,
row_number() OVER (PARTITION BY num_assure||rang_ad ORDER BY date_fact DESC NULLS LAST, num_fact DESC) AS latest
FROM facture) c
WHERE latest = 1) Z
ON z.num_ass = B.num_assure||B.rang_ad
WHERE (B.nom || ' ' || B.prenom iLIKE :A) OR (B.NUM_ASSURE||B.RANG_AD ILIKE :A)
GROUP BY B.num_assure, B.rang_ad, code_centre, code_centre_as, taux_01
&L

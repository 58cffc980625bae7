Select * from (
SELECT  df.num_enr, f.date_fact::DATE, df.num_fact, 
CONCAT(m.nom_com, ' ' , m.dosage , ' ' , m.conditionnement,' ' , forme.libelle_court )::VARCHAR(100) designation , 
m.nom_dci, m.code_dci, df.duree_trait,
sum(qte) qte, max(df.ppa) ppa, sum(df.mont) mont,  sum(df.mont_as) mont_as, concat(b.num_assure, '-', b.rang_ad)::VARCHAR(15) num_ass, 
CONCAT(b.nom,' ', b.prenom)::VARCHAR(50) benificiaire,
(CASE WHEN LEFT(F.code_centre_as,1)='1' THEN 'CNAS'
WHEN LEFT(F.code_centre_as,1)='2' THEN 'CASNOS'
ELSE 'INCONNU' END)::VARCHAR(8) CAISSE
FROM medicament m JOIN detail_fact df ON M.num_enr=df.num_enr
JOIN forme ON m.code_forme=forme.code_forme
JOIN facture f ON f.num_fact=df.num_fact
JOIN beneficiaire b ON b.num_assure||b.rang_ad=f.num_assure||f.rang_ad
WHERE CONCAT(m.nom_com, ' ' , m.dosage , ' ' , m.conditionnement,' ' , forme.libelle_court )::VARCHAR(100)|| ' ' ||CONCAT(m.nom_dci, ' ' , m.dosage , ' ' , m.conditionnement,' ' , forme.libelle_court )::VARCHAR(100)    &SEARCH
GROUP BY 1,2,3,4,5,6,7,12,13,14
ORDER BY 2 DESC ) A
JOIN 
(SELECT B.NUM_FACT , B.NUM_ENR, 
CASE 
WHEN ((MAX(DUREE_TRAIT) -  (CURRENT_DATE - MAX(DATE_FACT)::DATE)) >= -1) AND (MAX(DUREE_TRAIT) > 40) THEN 
 (MAX(DUREE_TRAIT) -  (CURRENT_DATE - MAX(DATE_FACT)::DATE))  
ELSE 0 END J_R,
CASE 
WHEN ((MAX(DUREE_TRAIT) -  (CURRENT_DATE - MAX(DATE_FACT)::DATE)) >= -10)  AND (MAX(DUREE_TRAIT) > 40) THEN 
  MAX(DATE_FACT)::DATE + MAX(DUREE_TRAIT)::INTEGER
ELSE NULL END P_O
FROM DETAIL_FACT B
JOIN FACTURE A
ON B.NUM_FACT=A.NUM_FACT
where extract(year from DATE_FACT) in (Extract(year from current_date), extract(year from current_date)-1)
GROUP BY num_enr, b.num_fact) B 
ON A.num_fact||A.num_enr = B.num_fact||B.num_enr
&L

-- Beneficiaries whose name or number-and-rank matches :A, or, when :NUMBER is not empty, whose
-- number is :NUMBER and rank matches :RANK; one row per paying centre and insured's centre, with
-- the rate of their latest invoice. The list is read first and put in name order; each
-- beneficiary found then reads only its own invoices, through the invoice table's beneficiary
-- index, in that order: the rows come out one beneficiary after the other, the first ones long
-- before the last (their invoices lie all over the invoice table), so a window can show them
-- while the rest are worked out.
SELECT B.N_ASSURE,
B.ASSURE,
G.last_fact,
G.nb_fact,
G.total_ppa,
G.code_centre,
G.code_centre_as,
(CASE WHEN LEFT(G.code_centre_as,1)='1' THEN 'CNAS'
WHEN LEFT(G.code_centre_as,1)='2' THEN 'CASNOS'
ELSE 'INCONNU' END)::VARCHAR(8) CAISSE,
G.taux_01::VARCHAR(4) taux
FROM
(SELECT num_assure, rang_ad, (num_assure||'-'||rang_ad)::VARCHAR(15) N_ASSURE,
 (NOM || ' ' || prenom)::VARCHAR(50) ASSURE
 FROM BENEFICIAIRE
 WHERE CASE WHEN CAST(:NUMBER AS TEXT) = '' THEN (nom || ' ' || prenom ILIKE :A) OR (num_assure||rang_ad ILIKE :A)
 ELSE num_assure = CAST(:NUMBER AS TEXT) AND rang_ad LIKE CAST(:RANK AS TEXT) END
 ORDER BY 4, 3) B
CROSS JOIN LATERAL
(SELECT MAX(F.date_fact::DATE) last_fact, COUNT(F.num_fact) nb_fact, SUM(F.mont_fact) total_ppa,
 F.code_centre, F.code_centre_as, F.taux_01
 FROM (SELECT date_fact, num_fact, mont_fact, code_centre, code_centre_as,
       FIRST_VALUE((CASE WHEN taux='1' THEN '80%' ELSE '100%' END)::VARCHAR(4))
         OVER (ORDER BY date_fact DESC NULLS LAST, num_fact DESC) taux_01
       FROM FACTURE
       WHERE num_assure = B.num_assure AND rang_ad = B.rang_ad) F
 GROUP BY F.code_centre, F.code_centre_as, F.taux_01) G
ORDER BY 2, 1, 6, 7
&L

-- The role Ordilux connects as: it may read, never write.
GRANT CONNECT ON DATABASE "VAELO_OFFICINE" TO pharm;
GRANT USAGE ON SCHEMA public TO pharm;
GRANT SELECT ON ALL TABLES IN SCHEMA public TO pharm;
ALTER ROLE pharm SET default_transaction_read_only = on;

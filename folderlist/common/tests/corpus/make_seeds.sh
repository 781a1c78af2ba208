#!/bin/sh
# Rebuilds the fuzz seeds: small registry files in the store's schema, one
# well-formed with a folder-list tree, one with damage a hostile file could
# carry (a key that is its own parent, mistyped columns, an orphan value).
set -e
cd "$(dirname "$0")/fuzz_registry_file"
rm -f tree.db damaged.db emptyname.db
SCHEMA="PRAGMA page_size=512;
CREATE TABLE keys(id INTEGER PRIMARY KEY, parent INTEGER, name TEXT NOT NULL, fold TEXT NOT NULL);
CREATE UNIQUE INDEX keys_child ON keys(parent, fold);
CREATE TABLE vals(key INTEGER NOT NULL, name TEXT NOT NULL, seq INTEGER NOT NULL, type INTEGER NOT NULL,
  data BLOB NOT NULL, PRIMARY KEY(key, name)) WITHOUT ROWID;
CREATE INDEX vals_order ON vals(key, seq);
INSERT INTO keys VALUES (1,NULL,'HKEY_CLASSES_ROOT','hkey_classes_root'),(2,NULL,'HKEY_CURRENT_USER','hkey_current_user'),
  (3,NULL,'HKEY_LOCAL_MACHINE','hkey_local_machine'),(4,NULL,'HKEY_USERS','hkey_users');
INSERT INTO keys VALUES (10,2,'SOFTWARE','software'),(11,10,'Drevik','drevik'),(12,11,'Vantro','vantro'),
  (13,12,'1.0','1.0'),(14,13,'Settings','settings'),(15,13,'Folders','folders'),(16,15,'Work','work'),(17,15,'Empty','empty');
INSERT INTO vals VALUES (14,'MenuCaption',1,1,CAST('&Vantro' AS BLOB)),(14,'MoveByDefault',2,4,x'02000000'),
  (14,'FormLeft',3,4,x'f6ffffff'),(14,'FormTop',4,4,x'14000000'),(14,'FormWidth',5,4,x'67010000'),
  (14,'FormHeight',6,1,CAST('396' AS BLOB)),(16,'/home/u/work',1,1,x''),(16,'/srv/w',2,1,x''),(15,'/tmp',1,1,x''),
  (13,'Location',1,1,CAST('/opt/libvantro.so' AS BLOB));
PRAGMA user_version=1;"
sqlite3 tree.db "$SCHEMA"
sqlite3 damaged.db "$SCHEMA
UPDATE keys SET parent=17 WHERE id=17;
INSERT INTO keys VALUES (18,18,'Loop','loop');
UPDATE vals SET type='text', data=7 WHERE name='MoveByDefault';
INSERT INTO vals VALUES (99,'orphan',1,4,x'01');"
# Keys the store promises never to hold: an empty name under the folders
# (once listed as a group holding the root folders, and a key that opened
# itself) and a name with a backslash.
sqlite3 emptyname.db "$SCHEMA
INSERT INTO keys VALUES (30,15,'',''),(31,30,'','x'),(32,16,'a\\b','a\\b');
INSERT INTO vals VALUES (30,'/hidden',1,1,x'');"

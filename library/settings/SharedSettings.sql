-- Seed of the shared settings database (SharedSettings.qzs in the library
-- folder). A missing or empty working database is copied from it; an older
-- working database takes new tables, columns and rows from it.
--
-- Every table whose rows are migrated has a single-column INTEGER PRIMARY KEY.
-- TServers.ServerPass is listed as an encrypted field (exact case), so stored
-- server and cloud passwords are never written in the clear. There are no
-- GlobalEncrypt rows, and no MagicNumber: each working copy makes its own.
-- Optional migration rules live in tables named <table>Model (columns: the
-- table's key, Overwrite, Remove); this version needs none.

CREATE TABLE TApplications (
  IDApp INTEGER PRIMARY KEY,
  AppName TEXT NOT NULL DEFAULT '',
  UsesCommonEditor INTEGER NOT NULL DEFAULT 1,
  UsesCommonServers INTEGER NOT NULL DEFAULT 1,
  UsesCommonProxies INTEGER NOT NULL DEFAULT 1,
  UsesCommonTemplates INTEGER NOT NULL DEFAULT 1,
  AppVersion TEXT DEFAULT '0.0'
);

CREATE TABLE TServers (
  IDServer INTEGER PRIMARY KEY,
  IDApp INTEGER NOT NULL DEFAULT -1,
  ServerName TEXT DEFAULT '',
  Url TEXT DEFAULT '',
  ServerUser TEXT DEFAULT '',
  ServerPass TEXT DEFAULT '',
  Protocol INTEGER DEFAULT 0,
  localDir TEXT DEFAULT '',
  remoteDir TEXT DEFAULT '',
  port INTEGER DEFAULT 21,
  connections INTEGER DEFAULT 1,
  comment TEXT DEFAULT '',
  IDProxy INTEGER DEFAULT -1,
  PassiveMode INTEGER DEFAULT 0,
  ModDateSet INTEGER DEFAULT 0,
  ModDateGet INTEGER DEFAULT 0,
  CurlSwitches INTEGER DEFAULT 0
);

CREATE TABLE tWindows (
  IDWin INTEGER PRIMARY KEY,
  IDApp INTEGER NOT NULL DEFAULT -1,
  wxID INTEGER NOT NULL DEFAULT 0,
  topPos INTEGER DEFAULT 0,
  leftPos INTEGER DEFAULT 0,
  width INTEGER DEFAULT 0,
  height INTEGER DEFAULT 0
);

CREATE TABLE TRecentProjects (
  IDProject INTEGER PRIMARY KEY,
  IDApp INTEGER NOT NULL DEFAULT -1,
  ProjectName TEXT DEFAULT '',
  ProjectPath TEXT DEFAULT ''
);

CREATE TABLE TExtraSettings (
  IDExtraSettings INTEGER PRIMARY KEY,
  IDApp INTEGER NOT NULL DEFAULT -1,
  ESName TEXT NOT NULL DEFAULT '',
  ESValue TEXT DEFAULT '',
  ESFormat INTEGER DEFAULT 2
);

CREATE TABLE TGlobalSettings (
  IDGlobal INTEGER PRIMARY KEY,
  GlobalName TEXT NOT NULL DEFAULT '',
  GlobalValue TEXT DEFAULT '',
  GlobalFormat INTEGER DEFAULT 2,
  GlobalEncrypt INTEGER DEFAULT 0
);

CREATE TABLE TEncryptedTables (
  IDTable INTEGER PRIMARY KEY,
  TableName TEXT NOT NULL DEFAULT ''
);

CREATE TABLE TEncryptedFields (
  IDField INTEGER PRIMARY KEY,
  IDEncTable INTEGER NOT NULL DEFAULT 0,
  FieldName TEXT NOT NULL DEFAULT ''
);

INSERT INTO TGlobalSettings (IDGlobal, GlobalName, GlobalValue, GlobalFormat, GlobalEncrypt)
  VALUES (1, 'DataBaseVersion', '1.0.10', 2, 0);
INSERT INTO TGlobalSettings (IDGlobal, GlobalName, GlobalValue, GlobalFormat, GlobalEncrypt)
  VALUES (2, 'UsesPassword', '0', 0, 0);

INSERT INTO TEncryptedTables (IDTable, TableName) VALUES (1, 'TServers');
INSERT INTO TEncryptedFields (IDField, IDEncTable, FieldName) VALUES (1, 1, 'ServerPass');

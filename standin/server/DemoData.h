#pragma once

#include <QString>

class TSqliteDb;

// The demo data of a fresh data folder (README lists the users and their passwords), and extra customers
// for benchmarks.
namespace DemoData {

void Create(TSqliteDb& ADb);
// The news pages of the demo software below the download area AFolder: News/<shortcode>/HTML/<page>.html.
void CreateNews(const QString& AFolder);
// The files and versions of the demo data below the download area AFolder:
// downloads/<category>/<file name> and downloads/<category>/Versionen/<version's file name>, each a small
// text; and the empty folder of the published programs, downloads/Exedatei.
void CreateDownloads(TSqliteDb& ADb, const QString& AFolder);
// A file of AMebibytes MiB for benchmarks and for watching a long download: downloads/Bench/Large.bin,
// listed as "Large.bin" in the download center of every organisation.
void AddLargeFile(TSqliteDb& ADb, const QString& AFolder, int AMebibytes);
// Adds ACount customers to the demo partner organisation.
void AddCustomers(TSqliteDb& ADb, int ACount);

} // namespace DemoData

// data_folders.h: fresh data folders and gzip bytes for tests of anything that reads
// data names. The folder list and the file index are forgotten, so the next data-name
// open walks the new folders.
#pragma once
#include <string>

struct TestDataFolders {
    std::string user; // $XDG_DATA_HOME/Rutmoor (created)
    std::string game; // $QB_HOME (created)
};

// Points XDG_DATA_HOME and QB_HOME at new empty folders and resets the data folders.
TestDataFolders test_data_folders_fresh();

// Flags of the gzip header (RFC 1952).
enum { GZIP_FHCRC = 2, GZIP_FEXTRA = 4, GZIP_FNAME = 8, GZIP_FCOMMENT = 16 };

// One gzip member of data with the header fields named by flags (extra, name and comment
// are filled in), deflated with zlib, with its CRC-32 and length trailer.
std::string test_gzip_bytes(const std::string& data, int flags = 0);

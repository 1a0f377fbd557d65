// Indexes a folder tree for Quick Open and answers substring queries, as an
// open palette does; compare-quickopen.sh sets it beside find and grep.
//   quillmast-quick-open FOLDER QUERIES    index FOLDER, then print the tree
//       matches of each line of the QUERIES file, one path a line
//   quillmast-quick-open --create FOLDER N make FOLDER with N small files in
//       subfolders, unless it holds them already
//   quillmast-quick-open --queries FILE    write the 100 queries the compare uses
#include "Quillmast/model/palette/FolderTreeIndex.h"
#include "Quillmast/model/palette/QuickOpenRanking.h"
#include "TessalCore/core/PathCodec.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kFilesPerFolder = 100;
const char* const kWords[] = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf",
                              "hotel", "india", "juliet",  "kilo",  "lima", "mike",    "november"};
constexpr int kWordCount = int(sizeof kWords / sizeof *kWords);

std::string fileName(int index)
{
    return std::string(kWords[index % kWordCount]) + "-" + kWords[(index / kWordCount) % kWordCount] + "-"
        + std::to_string(index) + (index % 3 == 0 ? ".TXT" : ".txt");
}

int createTree(const std::string& root, int count)
{
    const std::string done = root + "/.complete-" + std::to_string(count);
    if (::access(done.c_str(), F_OK) == 0)
        return 0;
    ::mkdir(root.c_str(), 0755);
    for (int index = 0; index < count; ++index) {
        const std::string folder = root + "/" + kWords[(index / kFilesPerFolder) % kWordCount] + "-dir-"
            + std::to_string(index / kFilesPerFolder);
        if (index % kFilesPerFolder == 0 && ::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
            return std::perror(folder.c_str()), 1;
        const int fd = ::open((folder + "/" + fileName(index)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return std::perror(folder.c_str()), 1;
        ::close(fd);
    }
    ::close(::open(done.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    return 0;
}

// Word pairs, word starts and numbers, mixed in case: some find hundreds, some a handful.
int writeQueries(const char* path)
{
    FILE* out = std::fopen(path, "w");
    if (!out)
        return std::perror(path), 1;
    for (int index = 0; index < 100; ++index) {
        switch (index % 4) {
        case 0:
            std::fprintf(out, "%s-%s\n", kWords[index % kWordCount], kWords[(index / 4) % kWordCount]);
            break;
        case 1: std::fprintf(out, "%.3s\n", kWords[index % kWordCount]); break;
        case 2: std::fprintf(out, "-%d.\n", index * 397 % 50000); break;
        default: std::fprintf(out, "%c%s\n", 'A' + index % 26, "LPHA-"); break;
        }
    }
    std::fclose(out);
    return 0;
}

int answer(const char* root, const char* queriesPath)
{
    FILE* queries = std::fopen(queriesPath, "r");
    if (!queries)
        return std::perror(queriesPath), 1;
    const std::atomic<bool> running{false};
    const FolderTree index(
        FolderTreeIndex::build(PathCodec::decode(root), FolderTreeIndex::entryLimit, running));
    char line[4096];
    while (std::fgets(line, sizeof line, queries)) {
        line[std::strcspn(line, "\n")] = '\0';
        const QString query = QuickOpenRanking::normalizedQuery(QString::fromUtf8(line));
        for (const QuickOpenItem& match : FolderTreeIndex::matches(index, query))
            std::printf("%s\n", PathCodec::encode(match.item.path()).constData());
    }
    std::fclose(queries);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--create") == 0)
        return createTree(argv[2], std::atoi(argv[3]));
    if (argc == 3 && std::strcmp(argv[1], "--queries") == 0)
        return writeQueries(argv[2]);
    if (argc == 3)
        return answer(argv[1], argv[2]);
    std::fprintf(stderr, "usage: quillmast-quick-open FOLDER QUERIES | --create FOLDER N | --queries FILE\n");
    return 2;
}

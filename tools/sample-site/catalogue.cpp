/*
 * Builds a catalogue of made-up books from one seed and answers lookups on it. The constructor
 * first normalises the options, then gives each book fixed fields drawn from its own seed (the
 * catalogue seed mixed with the book id) and a block of site-wide chapter numbers that no other
 * book shares. After all books are stored it builds the ten category lists and the twelve ranking
 * lists as pointers into `books_`, which nothing changes afterwards. Chapter titles, volume
 * titles, introductions and paragraphs are not stored: each is regenerated from the book's
 * `textSeed` mixed with its own offset, so one request always gives the same text. The date
 * helpers at the end convert day and minute numbers counted from 1970-01-01.
 */
#include "catalogue.h"

#include <algorithm>
#include <cstdio>

#include "made_up_text.h"
#include "random.h"
#include "base/charset.h"
#include "base/gbk_literal.h"
#include "site_facts.h"

namespace sample_site {
namespace {

// One row of the ranking table: the ranking, the path segment matched exactly by
// RankingFromPathName, and the UTF-8 caption.
struct RankingInfo final {
  Ranking ranking;
  std::string_view pathName;
  std::string_view caption;
};

// Rows must stay in enum order, because RankingPathName and RankingCaption index this table by the
// enum value and AllRankings copies its order.
constexpr std::array<RankingInfo, kRankingCount> kRankings = {{
    {Ranking::kAllVisit, "Topallvisit", "总排行榜"},
    {Ranking::kAllVote, "Topallvote", "总推荐榜"},
    {Ranking::kMonthVisit, "Topmonthvisit", "月排行榜"},
    {Ranking::kMonthVote, "Topmonthvote", "月推荐榜"},
    {Ranking::kWeekVisit, "Topweekvisit", "周排行榜"},
    {Ranking::kWeekVote, "Topweekvote", "周推荐榜"},
    {Ranking::kPostDate, "Toppostdate", "最新入库"},
    {Ranking::kLastUpdate, "toplastupdate", "最近更新"},
    {Ranking::kAuthorUpdate, "Topauthorupdate", "原创更新"},
    {Ranking::kMasterUpdate, "Topmasterupdate", "转载更新"},
    {Ranking::kGoodNum, "Topgoodnum", "总收藏榜"},
    {Ranking::kSize, "Topsize", "字数排行"},
}};

// Counters in Book::counters.
enum Counter { kAllVisits, kMonthVisits, kWeekVisits, kAllVotes, kMonthVotes, kWeekVotes, kShelf };

// The day the catalogue was last updated: every update time lies before it.
const int kNewestDay = DayNumber(2011, 7, 22);

// Every chapter number of the catalogue must fit in an int.
constexpr long long kHighestChapterNumber = 2'000'000'000;
// Site-wide number of the first book's chapter 0; later books continue from the end of the
// previous book's range.
constexpr int kFirstChapterNumber = 1'000'000;

// The site-wide number of chapter `index` of a book: every eighth number is
// skipped, so that consecutive chapters do not always have consecutive numbers.
int ChapterNumber(const Book& book, int index) {
  // Example: indexes 0 to 6 get offsets 0 to 6, index 7 gets 7 + 1 = 8 and index 14 gets 14 + 2 =
  // 16, so offsets 7, 15, 23 and so on are never used. ChapterIndexOfNumber inverts this.
  return book.firstChapterNumber + index + index / 7;
}

// Returns the options with a book count that fits the id range, at least 3 chapters and page sizes
// of at least 1.
CatalogueOptions Normalised(CatalogueOptions options) {
  options.books =
      std::clamp(options.books, kSpecialBookCount, kLastPossibleBookId - kFirstBookId + 1);
  options.chapters = std::max(options.chapters, 3);
  // Each book uses chapters + chapters/7 numbers plus a gap, so the chapter count is capped at 7/8
  // of its share of the number space. Example with 60 books: 2'000'000'000 / 60 - 60 = 33'333'273,
  // times 7 / 8 gives 29'166'613.
  long long perBook = kHighestChapterNumber / options.books - 60;
  long long mostChapters = perBook * 7 / 8;
  if (options.chapters > mostChapters) options.chapters = static_cast<int>(mostChapters);
  options.categoryPageSize = std::max(options.categoryPageSize, 1);
  options.rankingPageSize = std::max(options.rankingPageSize, 1);
  return options;
}

// Runs after the chapter count is drawn and before volumes and chapter numbers are derived from
// it, so its overrides are numbered like any other count. The hostile book gets at least one
// chapter after its hostile one, and the empty book gets none.
void MakeSpecial(Book& book, int chapters) {
  switch (book.id) {
    case kLongBookId:
      book.chapterCount = chapters;
      break;
    case kHostileBookId:
      book.chapterCount = std::max(book.chapterCount, kHostileChapterIndex + 2);
      book.hostileChapter = kHostileChapterIndex;
      break;
    case kTitleKeywordBookId:
      book.title = "青灯夜雨录"_gbk;
      break;
    case kAuthorKeywordBookId:
      book.author = "石上听泉"_gbk;
      break;
    case kTrailByteBookId:
      book.title = "赤誠剑心"_gbk;
      book.author = "顾千縷"_gbk;
      break;
    case kShortIntroBookId:
      book.shortIntroduction = true;
      break;
    case kEmptyBookId:
      book.chapterCount = 0;
      break;
    default:
      break;
  }
}

}  // namespace

const std::array<Ranking, kRankingCount>& AllRankings() {
  // Filled once, on the first call, from the table's ranking column.
  static const std::array<Ranking, kRankingCount> all = [] {
    std::array<Ranking, kRankingCount> rankings{};
    for (std::size_t i = 0; i < kRankings.size(); ++i) rankings[i] = kRankings[i].ranking;
    return rankings;
  }();
  return all;
}

std::string_view RankingPathName(Ranking ranking) {
  return kRankings[static_cast<std::size_t>(ranking)].pathName;
}

// Linear scan with an exact, case-sensitive comparison; an unknown name gives nullopt.
std::optional<Ranking> RankingFromPathName(std::string_view name) {
  for (const RankingInfo& info : kRankings) {
    if (info.pathName == name) return info.ranking;
  }
  return std::nullopt;
}

std::string_view RankingCaption(Ranking ranking) {
  return kRankings[static_cast<std::size_t>(ranking)].caption;
}

Catalogue::Catalogue(const CatalogueOptions& options) : options_(Normalised(options)) {
  books_.reserve(static_cast<std::size_t>(options_.books));
  long long nextChapterNumber = kFirstChapterNumber;
  for (int i = 0; i < options_.books; ++i) {
    Book book;
    book.id = kFirstBookId + i;
    // The seed depends only on the catalogue seed and the id, so a book's draws do not depend on
    // the books before it.
    book.textSeed = MixSeed(options_.seed, static_cast<std::uint64_t>(book.id));
    Random random(book.textSeed);
    book.title = MadeUpTitle(random);
    book.author = MadeUpAuthor(random);
    // Categories go round-robin by position: books 0, 10, 20 and so on are in category 1.
    book.category = i % kCategoryCount + 1;
    book.finished = random.Chance(30);
    book.original = random.Chance(60);
    book.firstHere = random.Chance(70);
    book.licensed = random.Chance(40);
    // With the default of 40 chapters the count is drawn by Between(20, 40).
    book.chapterCount = random.Between((options_.chapters + 1) / 2, options_.chapters);
    MakeSpecial(book, options_.chapters);
    // A book with no chapters gives 0 here. The clamp lifts it to 4, so volumeLength is never
    // below 4 and VolumeCount never divides by zero.
    int perVolume = book.chapterCount / random.Between(2, 4);
    book.volumeLength = std::clamp(perVolume, 4, random.Between(150, 300));
    book.firstChapterNumber = static_cast<int>(nextChapterNumber);
    // Advances past every number ChapterNumber can give this book. The last one is first + (n-1) +
    // (n-1)/7, which is below first + n + n/7, and the random gap of 1 to 50 adds space between
    // books.
    nextChapterNumber += book.chapterCount + book.chapterCount / 7 + random.Between(1, 50);
    // Posts lie 30 to 1500 days before kNewestDay and updates 0 to 29 days before it, so a book's
    // update never comes before its post.
    book.postDay = kNewestDay - random.Between(30, 1500);
    int updateDay = kNewestDay - random.Between(0, 29);
    book.updateMinute = updateDay * 1440 + random.Below(1440);
    book.words = static_cast<long long>(book.chapterCount) * random.Between(2000, 4000);
    long long visits = random.Between(1000, 5'000'000);
    long long votes = visits / random.Between(20, 200);
    book.counters[kAllVisits] = visits;
    // The divisors are at least 5 for month and at least 3 for week, so the week count never
    // exceeds the month count, and the month count never exceeds the all-time count.
    book.counters[kMonthVisits] = visits / random.Between(5, 40);
    book.counters[kWeekVisits] = book.counters[kMonthVisits] / random.Between(3, 6);
    book.counters[kAllVotes] = votes;
    book.counters[kMonthVotes] = votes / random.Between(5, 40);
    book.counters[kWeekVotes] = book.counters[kMonthVotes] / random.Between(3, 6);
    book.counters[kShelf] = visits / random.Between(10, 100);
    books_.push_back(std::move(book));
  }

  // Pointers are taken only after every push_back, so no reallocation can leave them dangling.
  std::vector<const Book*> all;
  all.reserve(books_.size());
  for (const Book& book : books_) all.push_back(&book);
  // Orders by latest update minute and breaks ties by lower id, so the order does not depend on
  // the input order.
  auto newestFirst = [](const Book* a, const Book* b) {
    return a->updateMinute != b->updateMinute ? a->updateMinute > b->updateMinute : a->id < b->id;
  };
  for (const Book* book : all)
    categories_[static_cast<std::size_t>(book->category - 1)].push_back(book);
  for (auto& list : categories_) std::stable_sort(list.begin(), list.end(), newestFirst);

  for (Ranking ranking : AllRankings()) {
    std::vector<const Book*> list;
    auto byCounter = [](int counter) {
      return [counter](const Book* a, const Book* b) {
        auto i = static_cast<std::size_t>(counter);
        return a->counters[i] != b->counters[i] ? a->counters[i] > b->counters[i] : a->id < b->id;
      };
    };
    switch (ranking) {
      // Author updates list only books with `original` set, master updates only the others, so
      // these two rankings each hold a subset of the catalogue.
      case Ranking::kAuthorUpdate:
      case Ranking::kMasterUpdate:
        for (const Book* book : all) {
          if (book->original == (ranking == Ranking::kAuthorUpdate)) list.push_back(book);
        }
        std::stable_sort(list.begin(), list.end(), newestFirst);
        break;
      case Ranking::kLastUpdate:
        list = all;
        std::stable_sort(list.begin(), list.end(), newestFirst);
        break;
      case Ranking::kPostDate:
        list = all;
        std::stable_sort(list.begin(), list.end(), [](const Book* a, const Book* b) {
          // Ties here go to the higher id, unlike every other ordering in this constructor.
          return a->postDay != b->postDay ? a->postDay > b->postDay : a->id > b->id;
        });
        break;
      case Ranking::kSize:
        list = all;
        std::stable_sort(list.begin(), list.end(), [](const Book* a, const Book* b) {
          return a->words != b->words ? a->words > b->words : a->id < b->id;
        });
        break;
      default: {
        // Indexed by enum value for the counter rankings only. The zero entries belong to the
        // rankings handled by the cases above and are never read; kGoodNum reads the shelf
        // counter.
        static constexpr std::array<int, kRankingCount> counterOf = {
            kAllVisits, kAllVotes, kMonthVisits, kMonthVotes, kWeekVisits, kWeekVotes, 0, 0, 0, 0,
            kShelf,     0};
        list = all;
        std::stable_sort(list.begin(), list.end(),
                         byCounter(counterOf[static_cast<std::size_t>(ranking)]));
        break;
      }
    }
    rankings_[static_cast<std::size_t>(ranking)] = std::move(list);
  }
}

const Book* Catalogue::FindBook(int id) const {
  // Ids are consecutive from kFirstBookId, so the id range check alone decides whether the index
  // is valid.
  if (id < kFirstBookId || id >= kFirstBookId + static_cast<int>(books_.size())) return nullptr;
  return &books_[static_cast<std::size_t>(id - kFirstBookId)];
}

const std::vector<const Book*>& Catalogue::CategoryBooks(int category) const {
  // A shared empty list lets the caller keep a reference when the category is outside 1 to 10.
  static const std::vector<const Book*> none;
  if (category < 1 || category > kCategoryCount) return none;
  return categories_[static_cast<std::size_t>(category - 1)];
}

const std::vector<const Book*>& Catalogue::RankingBooks(Ranking ranking) const {
  return rankings_[static_cast<std::size_t>(ranking)];
}

// Ceiling division with at least one page. Example: 23 rows at 4 per page give (23 + 3) / 4 = 6
// pages, and 0 rows give 1 page.
int Catalogue::PageCount(std::size_t count, int pageSize) {
  if (pageSize < 1) pageSize = 1;
  auto pages =
      (count + static_cast<std::size_t>(pageSize) - 1) / static_cast<std::size_t>(pageSize);
  return std::max(1, static_cast<int>(pages));
}

// Example: a list of 10 rows, page 3 of size 4, starts at row 8 and ends at min(10, 12) = 10,
// giving 2 rows. Page 4 starts at 12, which is past the end, so it gives no rows.
std::vector<const Book*> Catalogue::PageOf(const std::vector<const Book*>& list, int page,
                                           int pageSize) {
  if (page < 1 || pageSize < 1) return {};
  std::size_t first = static_cast<std::size_t>(page - 1) * static_cast<std::size_t>(pageSize);
  if (first >= list.size()) return {};
  std::size_t last = std::min(list.size(), first + static_cast<std::size_t>(pageSize));
  return {list.begin() + static_cast<std::ptrdiff_t>(first),
          list.begin() + static_cast<std::ptrdiff_t>(last)};
}

// Scans every book in id order, so the results come in id order. A FindText result of -1 counts as
// no match.
std::vector<const Book*> Catalogue::Search(SearchField field, std::string_view key) const {
  std::vector<const Book*> found;
  if (key.empty()) return found;
  for (const Book& book : books_) {
    const GbkText& text = field == SearchField::kTitle ? book.title : book.author;
    if (FindText(text, key, 1, true) != -1) found.push_back(&book);
  }
  return found;
}

Chapter Catalogue::ChapterAt(const Book& book, int index) const {
  // The high offsets keep the per-book streams for chapter titles (0x1…), volume titles (0x2…),
  // introductions (0x3…) and paragraphs (0x4…) apart from each other.
  Random random(MixSeed(book.textSeed, 0x100000000ULL + static_cast<std::uint64_t>(index)));
  Chapter chapter;
  chapter.index = index;
  chapter.number = ChapterNumber(book, index);
  chapter.volume = index / book.volumeLength;
  // Titles count from 1 while the index counts from 0.
  chapter.title = MadeUpChapterTitle(random, index + 1);
  return chapter;
}

// Reverses ChapterNumber with offset - offset/8. Example: offset 8 gives index 7, and
// ChapterNumber of index 7 is offset 8 again, so it matches. Offset 7 also gives index 7, but that
// chapter is numbered 8, so the skipped number returns -1.
int Catalogue::ChapterIndexOfNumber(const Book& book, int number) {
  long long offset = static_cast<long long>(number) - book.firstChapterNumber;
  if (offset < 0) return -1;
  long long index = offset - offset / 8;
  if (index >= book.chapterCount || ChapterNumber(book, static_cast<int>(index)) != number) {
    return -1;
  }
  return static_cast<int>(index);
}

int Catalogue::VolumeCount(const Book& book) {
  // Ceiling division. A book with 0 chapters gives (0 + L - 1) / L = 0.
  return (book.chapterCount + book.volumeLength - 1) / book.volumeLength;
}

GbkText Catalogue::VolumeTitle(const Book& book, int volume) const {
  Random random(MixSeed(book.textSeed, 0x200000000ULL + static_cast<std::uint64_t>(volume)));
  return MadeUpVolumeTitle(random, volume + 1);
}

GbkText Catalogue::Introduction(const Book& book) const {
  // The short-introduction book always gets this fixed literal and uses no random draws.
  if (book.shortIntroduction) return "<b>短篇</b>&nbsp;一句话简介。"_gbk;
  Random random(MixSeed(book.textSeed, 0x300000000ULL));
  return MadeUpIntroduction(random);
}

GbkTextList Catalogue::ChapterParagraphs(const Book& book, int index) const {
  Random random(MixSeed(book.textSeed, 0x400000000ULL + static_cast<std::uint64_t>(index)));
  return MadeUpParagraphs(random, 4, 12);
}

namespace {

// Days since 1970-01-01 to a calendar date (proleptic Gregorian calendar).
void CivilFromDays(int days, int& year, int& month, int& day) {
  // The epoch is shifted to 0000-03-01, which lies 719468 days before 1970-01-01, so each leap day
  // falls at the end of a year. The date is then split into 400-year eras of 146097 days, with
  // floor division for negative day counts.
  int z = days + 719468;
  int era = (z >= 0 ? z : z - 146096) / 146097;
  int doe = z - era * 146097;
  int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = yoe + era * 400 + (month <= 2 ? 1 : 0);
}

}  // namespace

int DayNumber(int year, int month, int day) {
  // Counts years from March, matching CivilFromDays, so January and February belong to the
  // previous year.
  year -= month <= 2 ? 1 : 0;
  int era = (year >= 0 ? year : year - 399) / 400;
  int yoe = year - era * 400;
  int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

GbkText DateText(int day) {
  int y = 0, m = 0, d = 0;
  CivilFromDays(day, y, m, d);
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
  return text;
}

GbkText ShortDateText(int day) {
  // Drops the first two digits of the year: "2011-07-20" becomes "11-07-20".
  return DateText(day).substr(2);
}

GbkText DateTimeText(int minute) {
  char text[32];
  // The minute within the day gives the hour and minute. Example: 1110 minutes into the day prints
  // " 18:30".
  std::snprintf(text, sizeof text, " %02d:%02d", minute % 1440 / 60, minute % 60);
  return DateText(minute / 1440) + text;
}

}  // namespace sample_site

// Headlines, news texts, exchange notices and messages of the synthetic market.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quoteserver {

struct NewsItem {
  std::uint32_t id = 0;
  std::uint8_t type = 0;
  std::uint32_t dateTimeWord = 0;  // date in bits 0-19 (mmdd), time in bits 20-31 (hhmm)
  std::string title;               // UTF-8
  std::string text;                // UTF-8
};

struct ExchangeNotice {
  std::uint8_t exchange = 0;
  std::string name;   // file name of its text
  std::string title;  // UTF-8
  std::uint32_t dateTimeWord = 0;
  std::string text;  // UTF-8
};

class NewsDesk {
 public:
  NewsDesk(std::uint64_t seed, std::uint32_t todayPacked);

  const std::vector<NewsItem>& news() const { return news_; }
  const NewsItem* find(std::uint32_t id) const;
  // Up to `batch` headlines of a type (0: any): newer ones from `id` upwards,
  // or older ones from `id` downwards.
  std::vector<const NewsItem*> headlines(int type, std::uint32_t id, bool older, std::size_t batch) const;
  std::vector<const ExchangeNotice*> notices(int exchange) const;
  const ExchangeNotice* notice(int exchange, const std::string& name) const;
  const std::string& systemMessages() const { return systemMessages_; }
  const std::string& instantMessages() const { return instantMessages_; }

 private:
  std::vector<NewsItem> news_;
  std::vector<ExchangeNotice> notices_;
  std::string systemMessages_;
  std::string instantMessages_;
};

}  // namespace quoteserver

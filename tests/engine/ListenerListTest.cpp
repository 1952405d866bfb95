// CListenerList: walks that nest, listeners that leave, come back or join while walks run, and
// walks that allocate nothing (this program counts the allocations of the thread that asks).
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "engine/ListenerList.h"

// The replacements pair malloc with free; GCC, seeing them inlined into new and delete
// expressions, would take that for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
thread_local bool t_counting = false;
thread_local int t_allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
  if (t_counting) ++t_allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// The nothrow forms too (the catalogue's creators use them): they must pair with the delete above.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (t_counting) ++t_allocations;
  return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

struct Item {
  int id;
};
using Ids = std::vector<int>;

Ids Walk(CListenerList<Item>& list) {
  Ids ids;
  list.ForEach([&](Item* item) { ids.push_back(item->id); });
  return ids;
}

TEST(ListenerList, NestedWalksSeeLeavingAndJoiningAsTheOuterOneDoes) {
  Item a{1}, b{2}, c{3}, d{4}, late{5};
  CListenerList<Item> list;
  for (Item* item : {&a, &b, &c, &d}) list.Add(item);
  Ids outer, inner;
  list.ForEach([&](Item* item) {
    outer.push_back(item->id);
    if (item != &a) return;
    // From inside the first call: c leaves, b leaves and joins again (now at the end), a
    // newcomer joins, and a second walk runs.
    list.Remove(&c);
    list.Remove(&b);
    list.Add(&b);
    list.Add(&late);
    list.ForEach([&](Item* i) { inner.push_back(i->id); });
  });
  EXPECT_EQ(inner, (Ids{1, 4, 2, 5}));
  EXPECT_EQ(outer, (Ids{1, 4}));  // b came back as a newcomer; c is gone
  EXPECT_EQ(Walk(list), (Ids{1, 4, 2, 5}));
  EXPECT_EQ(list.Count(), 4u);
  EXPECT_FALSE(list.Contains(&c));
}

TEST(ListenerList, RepeatedEntriesLeaveOneAtATime) {
  Item a{1}, b{2};
  CListenerList<Item> list;
  list.Add(&a);
  list.Add(&b);
  list.Add(&a, /*repeat=*/true);
  list.Add(&b);      // listed already
  list.Add(nullptr);  // ignored
  EXPECT_EQ(Walk(list), (Ids{1, 2, 1}));
  list.ForEach([&](Item* item) {
    if (item == &b) list.Remove(&a);  // the first entry, already called in this walk
  });
  EXPECT_EQ(Walk(list), (Ids{2, 1}));
  list.Remove(&a);
  list.Remove(&a);  // not listed: nothing
  EXPECT_EQ(Walk(list), (Ids{2}));
  EXPECT_FALSE(list.Empty());
}

TEST(ListenerList, AWalkAllocatesNothing) {
  std::vector<Item> items(64);
  for (int i = 0; i < 64; ++i) items[i].id = i;
  CListenerList<Item> list;
  for (Item& item : items) list.Add(&item);
  int sum = 0;
  t_allocations = 0;
  t_counting = true;
  list.ForEach([&](Item* item) {
    sum += item->id;
    if (item->id % 2 == 0) list.Remove(&items[item->id + 1]);  // the next one leaves
    list.ForEach([&](Item*) {});
  });
  t_counting = false;
  EXPECT_EQ(t_allocations, 0);
  EXPECT_EQ(sum, 992);  // 0 + 2 + ... + 62: the odd ones left before their turn
  EXPECT_EQ(list.Count(), 32u);
  // The counter does count: a copy of the list would have shown.
  t_counting = true;
  std::vector<Item*> copy;
  copy.push_back(&items[0]);
  t_counting = false;
  EXPECT_EQ(t_allocations, 1);
}

}  // namespace

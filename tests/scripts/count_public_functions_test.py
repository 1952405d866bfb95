#!/usr/bin/env python3
"""What scripts/count-public-functions.py counts as a class's public functions, on small headers.
Run: python3 tests/scripts/count_public_functions_test.py"""
import importlib.util
import os
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, '..', '..', 'scripts', 'count-public-functions.py')
spec = importlib.util.spec_from_file_location('count_public_functions', SCRIPT)
count = importlib.util.module_from_spec(spec)
spec.loader.exec_module(count)


class PublicFunctions(unittest.TestCase):
    def test_cases(self):
        # (header text, the classes and their counts)
        cases = [
            # A class is private until said otherwise, a struct public; every access part counts.
            ('class A { void f(); public: A(); ~A(); int g() const { return 1; } protected: void h(); };\n'
             'struct B { void f(); private: void g(); public: virtual void h() = 0; };',
             [('A', 3), ('B', 2)]),
            # Deleted functions, friends, data (a function type among template arguments too),
            # types, aliases and enums are not functions; operators are.
            ('class C {\n public:\n  C(const C&) = delete;\n  friend bool operator==(const C&, const C&);\n'
             '  std::function<void(int)> m_call;\n  int m_x = 3, m_y{4};\n  using T = int;\n'
             '  enum E { kA, kB };\n  C& operator=(C&&);\n  bool operator<(const C& o) const;\n'
             '  template <typename T> T Get(T fallback) const;\n};',
             [('C', 3)]),
            # Nested classes count by themselves; comments, strings and preprocessor lines are
            # skipped; namespaces are read through; bodies hold nothing that counts.
            ('namespace wb {\n// void Commented();\n#define F(x) void x();\n'
             'class D {\n public:\n  struct Row { int Value() const; };\n  void Outer() { const char* s = "g();"; '
             'struct Local { void No(); }; }\n  /* void No2(); */\n};\n}  // namespace wb',
             [('D', 1), ('Row', 1)]),
            # Member initialisers with braces do not count twice; a base list is no function.
            ('template <class T> class E : public Base<T> {\n public:\n  E() : m_a{1}, m_b(2) {}\n'
             '  explicit E(int a) : m_a(a) { if (a) { m_b = 1; } }\n private:\n  int m_a, m_b;\n};',
             [('E', 2)]),
        ]
        for text, expected in cases:
            with self.subTest(text=text[:40]):
                self.assertEqual(count.count_classes(text), expected)

    def test_preprocessed(self):
        # The members a listing file declares through a macro count, with a macro of an included
        # project header; a header's #else branch that the compiler skips does not.
        with tempfile.TemporaryDirectory() as root:
            files = {
                'pp.h': '#pragma once\n#include <vector>\n#define WB_PARAMS(P) P\n',
                'ops.def': 'OP(int, Width)\nOP(void, Paint)\nOP(bool, Hit)\n',
                'w.h': '#pragma once\n#include "pp.h"\nclass W {\n public:\n'
                       '#define OP(Ret, Name) virtual Ret Name WB_PARAMS(());\n#include "ops.def"\n#undef OP\n'
                       '#if 0\n  void Skipped();\n#else\n  void Kept();\n#endif\n};\n',
            }
            for name, text in files.items():
                with open(os.path.join(root, name), 'w') as f:
                    f.write(text)
            self.assertEqual(count.read_header(os.path.join(root, 'w.h')), [(4, 'W', os.path.join(root, 'w.h'))])


if __name__ == '__main__':
    unittest.main()

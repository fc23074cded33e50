#!/usr/bin/env python3
"""Writes seeded, reproducible corpora of domain names, one per line, UTF-8,
for the benchmark (bench/kavo_bench.cpp) and the tests that hold the fast
paths against the plain steps (tests/fast_paths_test.cpp, tests/corpus_test.cpp).

usage: make_corpus.py [--seed N] [--count N] --kind KIND [--output FILE]
       make_corpus.py [--seed N] [--count N] --out-dir DIR

KIND is one of
  ascii   ASCII host names as they occur: 1-4 labels before a public suffix,
          a quarter with "www.", CDN and cloud names, about 14% in mixed case;
  idn     Unicode names in lower case NFC in 12 scripts (Latin with
          diacritics, Cyrillic, Han, Hangul, Arabic, Japanese, Greek,
          Devanagari, Hebrew, Thai, Armenian, Georgian); right-to-left labels
          are all right-to-left; Unicode public suffixes end about 30%;
  mixed   90% names as in ascii, 10% as in idn, shuffled;
  alabel  the A-label (xn--) form of each line of idn (same seed and count).
--out-dir writes all four as DIR/ascii.txt, idn.txt, mixed.txt, alabel.txt.
Without --output the names go to standard output. The same seed and count
give the same bytes on every Python 3.

Every Unicode name is made only of code points that are PVALID in IDNA2008
(Unicode 11.0.0) and valid in UTS #46 13.0.0, or are its deviations (U+00DF,
U+03C2); no label starts with a combining mark, the CONTEXTJ and CONTEXTO
characters are not used, a label holding right-to-left characters holds
nothing else, and the other labels of such a name begin with a letter; every
A-label is at most 63 bytes and every name at most 253. A conforming lookup
should therefore accept every line (tests/corpus_test.cpp checks that
libkavo does). The A-labels come from the Punycode encoder below (RFC 3492);
Python's "idna" codec (IDNA2003) is not used.

Python 3 standard library only.
"""

import argparse
import os
import sys
import unicodedata

KINDS = ("ascii", "idn", "mixed", "alabel")

# ---------------------------------------------------------------------------
# A small deterministic generator (SplitMix64), so that the output does not
# depend on the version of Python's random module.
# ---------------------------------------------------------------------------

MASK64 = (1 << 64) - 1


class Rng:
    def __init__(self, seed, stream):
        self.state = (seed * 0x9E3779B97F4A7C15 + stream * 0xD1B54A32D192ED03 + 1) & MASK64

    def next64(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & MASK64
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK64
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK64
        return z ^ (z >> 31)

    def below(self, n):
        """An integer in [0, n), n < 2**32 (the bias is below 2**-32)."""
        return (self.next64() >> 32) * n >> 32

    def between(self, lo, hi):
        return lo + self.below(hi - lo + 1)

    def chance(self, p):
        return self.next64() < p * 18446744073709551616.0

    def pick(self, seq):
        return seq[self.below(len(seq))]

    def weighted(self, pairs):
        """pairs: [(weight, value)]."""
        total = sum(w for w, _ in pairs)
        x = self.below(total)
        for w, v in pairs:
            if x < w:
                return v
            x -= w
        return pairs[-1][1]

    def shuffle(self, items):
        for i in range(len(items) - 1, 0, -1):
            j = self.below(i + 1)
            items[i], items[j] = items[j], items[i]


# ---------------------------------------------------------------------------
# Punycode (RFC 3492 section 6.3), for the A-labels
# ---------------------------------------------------------------------------

BASE, TMIN, TMAX, SKEW, DAMP, INITIAL_BIAS, INITIAL_N = 36, 1, 26, 38, 700, 72, 128


def adapt(delta, numpoints, firsttime):
    delta = delta // DAMP if firsttime else delta // 2
    delta += delta // numpoints
    k = 0
    while delta > ((BASE - TMIN) * TMAX) // 2:
        delta //= BASE - TMIN
        k += BASE
    return k + (BASE - TMIN + 1) * delta // (delta + SKEW)


def digit(d):
    return chr(d + 22 + (75 if d < 26 else 0))  # 0..25 a..z, 26..35 0..9


def punycode_encode(label):
    cps = [ord(c) for c in label]
    out = [c for c in label if ord(c) < 0x80]
    h = b = len(out)
    if b > 0:
        out.append("-")
    n, delta, bias = INITIAL_N, 0, INITIAL_BIAS
    while h < len(cps):
        m = min(c for c in cps if c >= n)
        delta += (m - n) * (h + 1)
        n = m
        for c in cps:
            if c < n:
                delta += 1
            if c == n:
                q = delta
                k = BASE
                while True:
                    t = TMIN if k <= bias else TMAX if k >= bias + TMAX else k - bias
                    if q < t:
                        break
                    out.append(digit(t + (q - t) % (BASE - t)))
                    q = (q - t) // (BASE - t)
                    k += BASE
                out.append(digit(q))
                bias = adapt(delta, h + 1, h == b)
                delta = 0
                h += 1
        delta += 1
        n += 1
    return "".join(out)


def to_alabels(name):
    """The name with every non-ASCII label as its A-label (the labels are
    already lower case NFC, so nothing is mapped)."""
    return ".".join(l if l.isascii() else "xn--" + punycode_encode(l) for l in name.split("."))


# ---------------------------------------------------------------------------
# ASCII names
# ---------------------------------------------------------------------------

WORDS = """
about access account act ad add admin ads agency air alpha analytics app apple apps archive
area art arts asia atlas auto avenue back bank bar base bay beach bear best beta big bike bio
bit black blog blue board boat book books box brand bridge bright build bus business buy cafe
call camp capital car card care cash cast cat center central chat city clean click clinic
cloud club code coffee college connect core craft create credit cyber daily data day deal
deals design dev digital direct doc docs dog dream drive east eco edge edu energy event expert
express fair family farm fast file files film finance fire first fit flow fly food forum fox
free fresh fun fund game games garden gate gear gift global go gold good green group guide hair
happy health hello help hill home host hot hotel house hub idea image info inn insight jet job
jobs joy key kid king kitchen lab lake land law learn life light line link live local logic
love mail main map market media medic metrics mind mobile money moon motor mountain music my
name nature net network new news next north note now ocean office one online open order page
paper park part partner pay people pet phone photo pixel place plan planet play plus point
port post power press pro project pub quest quick radio rain real red rent review ride river
road rock room root run safe sale school sea search secure sense service shop show sign site
sky smart snow social soft solar sound south space sport sports star start state station
stock store stream street studio style sun super support sys talk team tech tele test time
today tool top tour town trade travel tree trip true trust union up urban user valley van
video view village vision wave way web west wiki wind wine wise work world yard zen zone
""".split()
SUBDOMAINS = [(8, "m"), (8, "mail"), (7, "api"), (5, "cdn"), (5, "static"),
                                  (4, "img"), (4, "blog"), (4, "shop"), (3, "app"), (3, "dev"),
                                  (3, "docs"), (3, "ns1"), (2, "ns2"), (2, "smtp"), (2, "mx"),
                                  (2, "login"), (2, "auth"), (2, "news"), (2, "en"), (2, "de"),
                                  (2, "us"), (2, "eu"), (2, "support"), (2, "status"), (1, "files"),
                                  (1, "git"), (1, "vpn"), (1, "forum"), (1, "beta"), (1, "metrics")]
SUFFIXES = [(46, "com"), (7, "net"), (6, "org"), (6, "de"), (3, "co.uk"), (3, "ru"), (2, "fr"),
            (2, "nl"), (2, "it"), (2, "io"), (2, "info"), (2, "com.br"), (2, "com.au"), (2, "jp"),
            (2, "co.jp"), (2, "pl"), (1, "es"), (1, "ca"), (1, "ch"), (1, "se"), (1, "be"),
            (1, "at"), (1, "dk"), (1, "cz"), (1, "in"), (1, "co"), (1, "us"), (1, "eu"), (1, "me"),
            (1, "tv"), (1, "xyz"), (1, "biz"), (1, "gov"), (1, "edu"), (1, "org.uk"), (1, "mx"),
            (1, "com.cn"), (1, "kr"), (1, "no"), (1, "fi")]
AWS_REGIONS = ["us-east-1", "us-east-2", "us-west-2", "eu-west-1", "eu-central-1", "ap-south-1",
               "ap-northeast-1", "sa-east-1"]
ALNUM = "abcdefghijklmnopqrstuvwxyz0123456789"
VOWELS = "aeiou"
CONSONANTS = "bcdfghjklmnprstvwz"


def made_up_word(rng):
    """A pronounceable word that is no dictionary word: "zarare", "tunije"."""
    out = []
    for _ in range(rng.between(2, 3)):
        if rng.chance(0.85):
            out.append(rng.pick(CONSONANTS))
        out.append(rng.pick(VOWELS))
    if rng.chance(0.3):
        out.append(rng.pick("nrstlmx"))
    return "".join(out)


def ascii_label(rng):
    """A second-level label: words, sometimes with a hyphen or digits."""
    k = rng.below(100)
    if k < 35:
        label = rng.pick(WORDS) + rng.pick(WORDS)
    elif k < 55:
        label = rng.pick(WORDS)
    elif k < 75:
        label = made_up_word(rng)
    elif k < 87:
        label = rng.pick(WORDS) + "-" + rng.pick(WORDS)
    else:
        label = (rng.pick(WORDS) if rng.chance(0.6) else made_up_word(rng)) + \
            str(rng.between(1, 9999) if rng.chance(0.5) else rng.between(1, 99))
    return label


def alnum(rng, n):
    return "".join(rng.pick(ALNUM) for _ in range(n))


def cloud_name(rng):
    k = rng.below(10)
    if k == 0:
        return "d%s.cloudfront.net" % alnum(rng, 13)
    if k == 1:
        return "%s-%d.s3.%s.amazonaws.com" % (ascii_label(rng), rng.between(1, 99999),
                                               rng.pick(AWS_REGIONS))
    if k == 2:
        return "ec2-%d-%d-%d-%d.compute-1.amazonaws.com" % tuple(rng.between(1, 254)
                                                                 for _ in range(4))
    if k == 3:
        return "%s.herokuapp.com" % ascii_label(rng)
    if k == 4:
        return "%s.azurewebsites.net" % ascii_label(rng)
    if k == 5:
        return "%s.blob.core.windows.net" % ascii_label(rng).replace("-", "")
    if k == 6:
        return "%s.cloudapp.azure.com" % ascii_label(rng)
    if k == 7:
        return "%s.github.io" % ascii_label(rng)
    if k == 8:
        return "e%d.a.akamaiedge.net" % rng.between(1, 99999)
    return "%s.appspot.com" % ascii_label(rng)


def mixed_case(rng, name):
    k = rng.below(4)
    if k == 0:
        return name.upper()
    if k == 1:  # "Line360.Info"
        return ".".join(l[:1].upper() + l[1:] for l in name.split("."))
    if k == 2:  # "www.Example.com"
        labels = name.split(".")
        i = rng.below(len(labels))
        labels[i] = labels[i][:1].upper() + labels[i][1:]
        return ".".join(labels)
    return "".join(c.upper() if rng.chance(0.3) else c for c in name)


def ascii_name(rng):
    if rng.chance(0.06):
        name = cloud_name(rng)
    else:
        labels = ["www"] if rng.chance(0.25) else []
        for _ in range(rng.weighted([(50, 0), (36, 1), (14, 2)])):
            labels.append(rng.weighted(SUBDOMAINS) if rng.chance(0.6) else rng.pick(WORDS))
        labels.append(ascii_label(rng))
        labels.append(rng.weighted(SUFFIXES))
        name = ".".join(labels)
    if rng.chance(0.14):
        name = mixed_case(rng, name)
    return name


# ---------------------------------------------------------------------------
# Unicode labels, one maker per script
# ---------------------------------------------------------------------------

def latin_word(rng):
    lang = rng.pick(LATIN)
    cons, vowels, accented = lang
    out = []
    for _ in range(rng.between(2, 4)):
        if rng.chance(0.8):
            out.append(rng.pick(cons))
        out.append(rng.pick(accented) if rng.chance(0.3) else rng.pick(vowels))
    if rng.chance(0.35):
        out.append(rng.pick(cons))
    word = "".join(out)
    if word.isascii():  # at least one letter with a diacritic
        i = rng.below(len(out))
        out[i] = rng.pick(accented)
        word = "".join(out)
    return word


LATIN = [  # (consonants, plain vowels, letters with diacritics)
    (["b", "d", "f", "g", "h", "k", "l", "m", "n", "r", "s", "t", "w", "z", "sch", "ch", "st"],
     list("aeiou"), ["ä", "ö", "ü", "ß", "äu"]),
    (["b", "c", "d", "f", "g", "l", "m", "n", "p", "r", "s", "t", "v", "ch", "qu"],
     list("aeiou"), ["é", "è", "ê", "à", "â", "î", "ô", "û", "ç", "ë", "ï"]),
    (["b", "c", "d", "g", "l", "m", "n", "p", "r", "s", "t", "ll", "ch"],
     list("aeiou"), ["á", "é", "í", "ó", "ú", "ñ", "ü"]),
    (["b", "c", "d", "g", "l", "m", "n", "p", "r", "s", "t", "v", "lh", "nh"],
     list("aeiou"), ["ã", "õ", "ç", "á", "é", "í", "ó", "ú", "â", "ê", "ô", "ção", "ões"]),
    (["b", "d", "f", "g", "h", "k", "l", "m", "n", "r", "s", "t", "v", "sk", "bj"],
     list("aeiouy"), ["æ", "ø", "å", "ä", "ö"]),
    (["b", "c", "d", "g", "k", "l", "m", "n", "p", "r", "s", "t", "w", "z", "rz", "cz", "sz"],
     list("aeiouy"), ["ą", "ć", "ę", "ł", "ń", "ó", "ś", "ź", "ż"]),
    (["b", "d", "h", "k", "l", "m", "n", "p", "r", "s", "t", "v", "z"],
     list("aeiouy"), ["á", "č", "ď", "é", "ě", "í", "ň", "ř", "š", "ť", "ú", "ů", "ý", "ž"]),
    (["b", "c", "d", "g", "k", "l", "m", "n", "r", "s", "t", "y", "z"],
     list("aeiou"), ["ç", "ğ", "ı", "ö", "ş", "ü"]),
    (["b", "c", "d", "g", "h", "k", "l", "m", "n", "ng", "nh", "t", "th", "tr", "v", "x"],
     list("aeiou"), ["ạ", "ả", "ấ", "ầ", "ậ", "ắ", "ặ", "ế", "ề", "ể", "ệ", "ị", "ọ", "ố", "ồ",
                     "ộ", "ớ", "ờ", "ợ", "ụ", "ủ", "ứ", "ừ", "ự", "ỳ", "đ", "ư", "ơ"]),
    (["b", "d", "f", "g", "h", "k", "l", "m", "n", "r", "s", "sz", "t", "v", "zs"],
     list("aeiou"), ["á", "é", "í", "ó", "ö", "ő", "ú", "ü", "ű"]),
]

CYRILLIC = [  # (consonants, vowels)
    ("бвгджзклмнпрстфхцчшщ", "аеиоуыэюяё"),
    ("бвгґджзклмнпрстфхцчшщ", "аеиіїоуюяє"),
    ("бвгдђжзјклљмнњпрстћфхцчџш", "аеиоу"),
    ("бвгғджзйкқлмнңпрстфхһцчш", "аәеиіоөұүы"),
]


def cyrillic_word(rng):
    cons, vowels = rng.pick(CYRILLIC)
    out = []
    for _ in range(rng.between(2, 4)):
        if rng.chance(0.85):
            out.append(rng.pick(cons))
        out.append(rng.pick(vowels))
    if rng.chance(0.4):
        out.append(rng.pick(cons))
    if rng.chance(0.08) and vowels.startswith("аеиоуы"):
        out.append(rng.pick("ьй"))
    return "".join(out)


HAN = ("的一是不了人我在有他这中大来上国个到说们为子和你地出道也时年得就那要下以生会自着去之过家学对可"
       "她里后小么心多天而能好都然没日于起还发成事只作当想看文无开手十用主行方又如前所本见经头面公同三"
       "已老从动两长知民样现分将外但身些与高意进把法此实回二理美点月明其种声全工己话儿者向情部正名定女"
       "问力机给等几很业最间新什打便位因重被走电四第门相次东政海口使教西再平真听世气信北少关并内加化由"
       "却代军产入先山五太水万市眼体别处总才场师书比住员九笑性通目华报立马命张活难神数件安表原车白应路"
       "期叫死常提感金何更反合放做系计或司利受光王果亲界及今京务制解各任至清物台象记边共风战干接它许八"
       "特觉望直服毛林题建南度统色字请交爱让认算论百吃义科怎元社术结六功指思非流每青管夫连远资队跟带花"
       "快条院变联言权往展该领传近留红治决周保达办运武半候七必城父强步完革深区即求品士转量空甚众技轻程"
       "告江语英基派满式李息写识极令黄德收钱党倒未持取设始版双历越史商千片容研像找友孩站广改议形委早房"
       "音火际则首单据导影失拿网香似斯专石若兵弟谁校读志飞观争究包组造落视济喜离虽坏兴切医乐汽酒店茶龙")
HAN_RARE = ["\U00020BB7", "\U0002000B", "\U00020089", "\U0002A6A5"]  # outside the BMP


def han_word(rng):
    w = "".join(rng.pick(HAN) for _ in range(rng.weighted([(5, 2), (4, 3), (2, 4)])))
    if rng.chance(0.01):
        w += rng.pick(HAN_RARE)
    if rng.chance(0.08):
        w += str(rng.between(1, 99))
    return w


def hangul_syllable(rng):
    if rng.chance(0.1):  # any of the 11172
        return chr(0xAC00 + rng.below(11172))
    initial = rng.pick([0, 2, 3, 5, 6, 7, 9, 11, 12, 14, 15, 16, 17, 18])
    medial = rng.pick([0, 4, 8, 13, 18, 20, 1, 6, 12, 17])
    final = 0 if rng.chance(0.55) else rng.pick([1, 4, 8, 16, 17, 19, 21, 27])
    return chr(0xAC00 + (initial * 21 + medial) * 28 + final)


def hangul_word(rng):
    return "".join(hangul_syllable(rng) for _ in range(rng.weighted([(4, 2), (4, 3), (2, 4)])))


HIRAGANA = [chr(c) for c in range(0x3042, 0x3094) if c not in (0x3043, 0x3045, 0x3047, 0x3049,
                                                               0x3063, 0x3083, 0x3085, 0x3087,
                                                               0x308E, 0x3090, 0x3091)]
KATAKANA = [chr(c) for c in range(0x30A2, 0x30F4) if c not in (0x30A3, 0x30A5, 0x30A7, 0x30A9,
                                                               0x30C3, 0x30E3, 0x30E5, 0x30E7,
                                                               0x30EE, 0x30F0, 0x30F1)]


def japanese_word(rng):
    k = rng.below(3)
    n = rng.between(2, 5)
    if k == 0:
        return "".join(rng.pick(HIRAGANA) for _ in range(n))
    if k == 1:
        w = [rng.pick(KATAKANA) for _ in range(n)]
        if rng.chance(0.3):
            w.insert(rng.between(1, len(w)), "\u30fc")  # prolonged sound mark, never first
        return "".join(w)
    return "".join(rng.pick(HAN) for _ in range(rng.between(1, 2))) + \
        "".join(rng.pick(HIRAGANA) for _ in range(rng.between(1, 3)))


GREEK_CONS = "βγδζθκλμνξπρστφχψ"
GREEK_VOWELS = "αεηιουω"
GREEK_TONOS = "άέήίόύώ"


def greek_word(rng):
    out = []
    n = rng.between(2, 4)
    accent = rng.below(n)
    for i in range(n):
        if rng.chance(0.85):
            out.append(rng.pick(GREEK_CONS))
        out.append(rng.pick(GREEK_TONOS) if i == accent else rng.pick(GREEK_VOWELS))
    if rng.chance(0.4):
        out.append("ς" if rng.chance(0.7) else rng.pick("νρ"))  # final sigma: a deviation
    return "".join(out)


DEVA_CONS = "कखगघचछजझटठडढणतथदधनपफबभमयरलवशषसह"
DEVA_SIGNS = "ािीुूेैोौृ"
DEVA_INDEP = "अआइईउएओ"


def devanagari_word(rng):
    out = [rng.pick(DEVA_INDEP)] if rng.chance(0.15) else []
    for _ in range(rng.between(2, 4)):
        c = rng.pick(DEVA_CONS)
        if rng.chance(0.12):
            c += "\u094d" + rng.pick("यरवमनत")  # a conjunct: virama between consonants
        out.append(c)
        if rng.chance(0.6):
            out.append(rng.pick(DEVA_SIGNS))
        if rng.chance(0.08):
            out.append("\u0902")  # anusvara
    return "".join(out)


HEBREW = "אבגדהוזחטיכלמנסעפצקרשת"
HEBREW_FINAL = {"כ": "ך", "מ": "ם", "נ": "ן", "פ": "ף", "צ": "ץ"}


def hebrew_word(rng):
    w = [rng.pick(HEBREW) for _ in range(rng.between(3, 6))]
    w[-1] = HEBREW_FINAL.get(w[-1], w[-1])
    return "".join(w)


ARABIC = "ابتثجحخدذرزسشصضطظعغفقكلمنهوي" + "أإآ"
PERSIAN = "پچژگکی"


def arabic_word(rng):
    letters = ARABIC + (PERSIAN if rng.chance(0.2) else "")
    w = [rng.pick(letters) for _ in range(rng.between(3, 6))]
    if rng.chance(0.15):
        w.append(rng.pick("ةى"))
    return "".join(w)


THAI_CONS = "กขคงจฉชซญดตถทนบปผพฟมยรลวสหอฮ"
THAI_LEAD = "เแโใไ"
THAI_ABOVE_BELOW = "\u0e31\u0e34\u0e35\u0e36\u0e37\u0e38\u0e39"
THAI_TONE = "\u0e48\u0e49\u0e4a\u0e4b"


def thai_word(rng):
    out = []
    for _ in range(rng.between(1, 3)):
        if rng.chance(0.2):
            out.append(rng.pick(THAI_LEAD))
        out.append(rng.pick(THAI_CONS))
        if rng.chance(0.45):
            out.append(rng.pick(THAI_ABOVE_BELOW))  # after a consonant; canonical order:
        if rng.chance(0.25):                           # the vowel mark before the tone mark
            out.append(rng.pick(THAI_TONE))
        if rng.chance(0.35):
            out.append(rng.pick("าะ"))
        if rng.chance(0.4):
            out.append(rng.pick("กงดนบมยว"))
    return "".join(out)


ARMENIAN_CONS = "բգդզթժլխծկհձղճմյնշչպջռսվտրցփքֆ"
ARMENIAN_VOWELS = ["ա", "ե", "է", "ը", "ի", "ո", "օ", "ու"]


def armenian_word(rng):
    out = []
    for _ in range(rng.between(2, 4)):
        if rng.chance(0.85):
            out.append(rng.pick(ARMENIAN_CONS))
        out.append(rng.pick(ARMENIAN_VOWELS))
    if rng.chance(0.45):
        out.append(rng.pick(ARMENIAN_CONS))
    return "".join(out)


GEORGIAN_CONS = "ბგდვზთკლმნპჟრსტფქღყშჩცძწჭხჯჰ"
GEORGIAN_VOWELS = "აეიოუ"


def georgian_word(rng):
    out = []
    for _ in range(rng.between(2, 4)):
        if rng.chance(0.85):
            out.append(rng.pick(GEORGIAN_CONS))
        out.append(rng.pick(GEORGIAN_VOWELS))
    if rng.chance(0.3):
        out.append(rng.pick(GEORGIAN_CONS))
    return "".join(out)


# Each script: (weight, word maker, joins two words with a hyphen sometimes,
# right-to-left, ASCII suffixes, Unicode public suffixes, Unicode second-level
# names under an ASCII suffix).
SCRIPTS = [
    (14, latin_word, True, False,
     ["de", "fr", "es", "pt", "com.br", "pl", "cz", "tr", "vn", "hu", "no", "se", "dk", "fi",
      "at", "ch", "com", "net", "org", "eu"], [], []),
    (12, cyrillic_word, True, False,
     ["ru", "ua", "bg", "rs", "by", "kz", "com", "net", "org"],
     ["рф", "бел", "укр", "срб", "мкд", "қаз", "мон", "рус", "сайт", "онлайн", "ком", "орг",
      "москва", "дети"], ["од", "москва", "киев"]),
    (12, han_word, False, False,
     ["cn", "com.cn", "tw", "hk", "sg", "com", "net"],
     ["中国", "中國", "公司", "网络", "香港", "台湾", "台灣", "新加坡", "商标", "商城", "在线",
      "游戏", "网址", "政府", "通販", "手机", "集团"], []),
    (9, hangul_word, True, False,
     ["kr", "co.kr", "com", "net"], ["한국", "삼성", "닷컴", "닷넷"], []),
    (8, arabic_word, False, True,
     ["eg", "sa", "ae", "jo", "pk", "ir", "com", "net"],
     ["مصر", "السعودية", "امارات", "الاردن", "قطر", "عمان", "شبكة", "موقع", "عرب",
      "\u0627\u06cc\u0631\u0627\u0646", "\u067e\u0627\u06a9\u0633\u062a\u0627\u0646"],
     ["القاهرة", "الرياض"]),
    (9, japanese_word, False, False,
     ["jp", "co.jp", "or.jp", "ne.jp", "com"],
     ["みんな", "コム", "ストア", "セール", "クラウド", "ファッション", "ポイント"], []),
    (6, greek_word, True, False, ["gr", "com.gr", "cy", "com", "eu"], ["ελ", "ευ"], []),
    (7, devanagari_word, True, False, ["in", "co.in", "np", "com"],
     ["भारत", "भारतम्", "संगठन", "कॉम", "नेट"], ["सेवा"]),
    (6, hebrew_word, False, True, ["il", "co.il", "org.il", "com"], ["ישראל", "קום"], []),
    (6, thai_word, False, False, ["th", "co.th", "in.th", "com"], ["ไทย"], []),
    (5, armenian_word, True, False, ["am", "com", "org"], ["հայ"], []),
    (5, georgian_word, True, False, ["ge", "com.ge", "com"], ["გე"], []),
]


def unicode_label(rng, script):
    _, word, hyphen, _, _, _, _ = script
    w = word(rng)
    if hyphen and rng.chance(0.08):
        w += "-" + word(rng)
    elif rng.chance(0.08):
        w += word(rng)
    return w


def idn_name_once(rng):
    script = rng.weighted([(s[0], s) for s in SCRIPTS])
    _, _, _, _, ascii_suffixes, unicode_suffixes, second_levels = script
    labels = []
    k = rng.below(100)
    if k < 8:
        labels.append("www")
    elif k < 12:
        labels.append("m")
    labels.append(unicode_label(rng, script))
    if rng.chance(0.26):
        labels.append(unicode_label(rng, script) if not second_levels or rng.chance(0.6)
                      else rng.pick(second_levels))
    if unicode_suffixes and rng.chance(0.4):
        labels.append(rng.pick(unicode_suffixes))
    else:
        labels.append(rng.pick(ascii_suffixes))
    return ".".join(labels)


def acceptable(name):
    """The limits an A-label and a name must keep, NFC and lower case."""
    if not unicodedata.is_normalized("NFC", name) or name.lower() != name:
        return False
    alabels = to_alabels(name)
    return len(alabels) <= 253 and all(0 < len(l) <= 63 for l in alabels.split("."))


def idn_name(rng):
    while True:
        name = idn_name_once(rng)
        if acceptable(name):
            return name


# ---------------------------------------------------------------------------
# The corpora
# ---------------------------------------------------------------------------

def corpora(kinds, seed, count):
    """{kind: [names]} for each of `kinds`; alabel is derived from idn."""
    out = {}
    if "ascii" in kinds:
        rng = Rng(seed, 1)
        out["ascii"] = [ascii_name(rng) for _ in range(count)]
    if "idn" in kinds or "alabel" in kinds:
        rng = Rng(seed, 2)
        idn = [idn_name(rng) for _ in range(count)]
        if "idn" in kinds:
            out["idn"] = idn
        if "alabel" in kinds:
            out["alabel"] = [to_alabels(n) for n in idn]
    if "mixed" in kinds:
        rng = Rng(seed, 3)
        n_idn = count // 10
        names = [idn_name(rng) for _ in range(n_idn)] + \
                [ascii_name(rng) for _ in range(count - n_idn)]
        rng.shuffle(names)
        out["mixed"] = names
    return out


def write(path, names):
    data = "".join(n + "\n" for n in names).encode("utf-8")
    if path is None:
        sys.stdout.buffer.write(data)
        return
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--seed", type=int, default=1, help="seed (default 1)")
    parser.add_argument("--count", type=int, default=100000, help="names (default 100000)")
    parser.add_argument("--kind", choices=KINDS)
    parser.add_argument("--output", help="file to write (default: standard output)")
    parser.add_argument("--out-dir", help="write all four kinds as DIR/<kind>.txt")
    args = parser.parse_args()
    if args.seed < 0 or args.count < 0:
        parser.error("--seed and --count must not be negative")
    if (args.kind is None) == (args.out_dir is None):
        parser.error("give either --kind or --out-dir")
    if args.out_dir:
        os.makedirs(args.out_dir, exist_ok=True)
        for kind, names in corpora(KINDS, args.seed, args.count).items():
            write(os.path.join(args.out_dir, kind + ".txt"), names)
    else:
        write(args.output, corpora((args.kind,), args.seed, args.count)[args.kind])


if __name__ == "__main__":
    main()

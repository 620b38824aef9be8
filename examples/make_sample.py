#!/usr/bin/env python3
"""Writes the sample event (examples/sample/CLASS.IN and ENTRY.IN) in
Shift-JIS with CR LF line ends: a fictional one-day event with preliminary
classes in the morning and finals in the afternoon. The entries are generated
from fixed name lists with a fixed seed, so the files come out the same every
time. Run: python3 examples/make_sample.py"""

import os
import random

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "sample")

CLASS_LINES = [
    "! 第１２回 みどり山オリエンテーリング大会",
    "! 予選は午前、決勝は午後。基準時刻は９時。",
    "&BASE_TIME=9",
    "!",
    "! 決勝クラス: 名前,予選何位まで,スタート時刻,間隔(秒),次クラス,表彰,入賞,規定時間,先頭ゼッケン",
    "$MA,8,13:00,60,MB,3,6,1:30,101",
    "$MB,16,13:20,60,*,3,3,1:30,201",
    "$WA,10,13:10,0,$,3,6,1:30",
    "!",
    "! 予選クラス: 名前,決勝クラス,決勝進出順序,規定時間",
    "@M21,MA,1,1:30",
    "@M20,MA,2,1:30",
    "@W21,WA,1,1:30",
    "@W20,WA,2,1:30",
    "@M40,MB,1,2:00",
    "@OPEN,*,1,2:00",
]

# (kanji, reading) pairs.
SURNAMES = [
    ("佐藤", "さとう"), ("鈴木", "すずき"), ("高橋", "たかはし"), ("田中", "たなか"), ("伊藤", "いとう"),
    ("渡辺", "わたなべ"), ("山本", "やまもと"), ("中村", "なかむら"), ("小林", "こばやし"), ("加藤", "かとう"),
    ("吉田", "よしだ"), ("山田", "やまだ"), ("佐々木", "ささき"), ("山口", "やまぐち"), ("松本", "まつもと"),
    ("井上", "いのうえ"), ("木村", "きむら"), ("林", "はやし"), ("清水", "しみず"), ("森", "もり"),
    ("池田", "いけだ"), ("橋本", "はしもと"), ("石川", "いしかわ"), ("前田", "まえだ"), ("藤田", "ふじた"),
]
MEN = [
    ("太郎", "たろう"), ("健太", "けんた"), ("大輔", "だいすけ"), ("翔", "しょう"), ("拓也", "たくや"),
    ("直樹", "なおき"), ("誠", "まこと"), ("浩二", "こうじ"), ("隆", "たかし"), ("悠人", "ゆうと"),
    ("一郎", "いちろう"), ("修", "おさむ"),
]
WOMEN = [
    ("花子", "はなこ"), ("美咲", "みさき"), ("由美", "ゆみ"), ("陽子", "ようこ"), ("愛", "あい"),
    ("真理", "まり"), ("恵", "めぐみ"), ("彩", "あや"), ("優子", "ゆうこ"), ("千尋", "ちひろ"),
]
CLUBS = [
    ("東京ＯＬＣ", "東京"), ("横浜ＯＬクラブ", "神奈川"), ("京都大学ＯＬ部", "京都"), ("大阪ＯＬＣ", "大阪"),
    ("名古屋ＯＬ会", "愛知"), ("札幌ＯＬＣ", "北海道"), ("みどり山走友会", "埼玉"), ("ＯＬクラブ杜", "宮城"),
    ("千葉ＯＬ", "千葉"), ("", "静岡"),
]

# class, number of entries, first number, sex, ages, first start hour:minute
CLASSES = [
    ("M21", 34, 101, MEN, (19, 34), (10, 0)),
    ("M20", 24, 201, MEN, (16, 20), (10, 5)),
    ("W21", 28, 301, WOMEN, (19, 34), (10, 2)),
    ("W20", 20, 401, WOMEN, (16, 20), (10, 7)),
    ("M40", 26, 501, MEN, (40, 59), (10, 10)),
    ("OPEN", 18, 601, MEN + WOMEN, (10, 70), (10, 30)),
]


def main():
    rnd = random.Random(1997)
    entries = [
        "! 参加者: 番号,名前,ふりがな,予選クラス,スタート時刻,年齢,所属,県名",
    ]
    for cls, count, first, given, ages, (hour, minute) in CLASSES:
        entries.append("! " + cls)
        used = set()
        for i in range(count):
            while True:
                sur = rnd.choice(SURNAMES)
                giv = rnd.choice(given)
                if (sur, giv) not in used:
                    used.add((sur, giv))
                    break
            club, pref = rnd.choice(CLUBS)
            age = rnd.randint(*ages)
            # Two minutes between starts; a few entries have no start time yet.
            total = hour * 60 + minute + 2 * i
            start = "%d:%02d:00" % (total // 60, total % 60)
            if rnd.random() < 0.04:
                start = ""
            number = first + i
            prefix = "#" if number % 17 == 0 else ""
            name = sur[0] + "　" + giv[0]
            reading = sur[1] + " " + giv[1]
            comment = "  ! 当日申込" if number % 23 == 0 else ""
            entries.append("%s%d,%s,%s,%s,%s,%d,%s,%s%s" %
                           (prefix, number, name, reading, cls, start, age, club, pref, comment))
    for name, lines in (("CLASS.IN", CLASS_LINES), ("ENTRY.IN", entries)):
        data = "".join(line + "\r\n" for line in lines).encode("cp932")
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()

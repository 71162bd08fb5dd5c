// Test helpers for the story tests: writing a document into a test's
// temporary folder, and the small full story document used by several suites.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <string_view>

#include "support/temp_folder.h"

namespace story_test {

// Writes `bytes` into `folder` as they stand (no newline translation) and
// returns the file's path.
inline std::string write_file(const test_support::TempFolder& folder, const std::string& name,
                              std::string_view bytes) {
    const std::string path = folder / name;
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(out.good()) << "cannot write " << path;
    return path;
}

// Every record kind once or more: two scenes (an image, and a video with
// files), three media, a question with two answers, hotspots of several kinds,
// two keyframes, the resolutions and a navigation whose first item has pins.
inline constexpr std::string_view kFullStoryXml = R"(<?xml version="1.0" encoding="utf-8"?>
<export xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" build="ignored">
  <document><version>1.5</version><exportDateTime>2021-03-04 10:00</exportDateTime></document>
  <author>
    <id>7</id><firstName>Ada</firstName><secondName>Byron</secondName><email></email>
    <alternateAuthor>Studio &amp; Co</alternateAuthor><authorVisible>1</authorVisible>
  </author>
  <appStyle><color>#ffffff</color><links/></appStyle>
  <story>
    <id>42</id>
    <title>Harbour walk</title>
    <description><![CDATA[<b>Old</b> port]]></description>
    <startingMedia>12</startingMedia>
    <videoControls>1</videoControls>
    <storyURL>https://cms.example.com/stories/42</storyURL>
    <sceneCount>2</sceneCount>
    <sceneList>
      <scene>
        <row>1</row><id>11</id><title>Quay</title><type>IMAGE</type>
        <downloadURL>https://cms.example.com/storage/app/media/quay.jpg</downloadURL>
        <downloadThumbURL>https://cms.example.com/storage/app/media/quay_t.jpg</downloadThumbURL>
      </scene>
      <scene>
        <row>2</row><id>12</id><type>VIDEO</type>
        <downloadURL>https://cms.example.com/storage/app/media/boat.mp4</downloadURL>
        <files><file_720>https://cdn.example.com/boat_720.mp4</file_720><file_2160>https://cdn.example.com/boat_2160.mp4</file_2160></files>
      </scene>
    </sceneList>
    <mediaList>
      <media><row>1</row><id>101</id><title>Bell</title><type>audio</type><downloadURL>https://cms.example.com/storage/app/media/bell.mp3</downloadURL><loop>1</loop></media>
      <media><row>2</row><id>102</id><type>image</type><downloadURL>https://cms.example.com/storage/app/media/map.png</downloadURL></media>
      <media><row>3</row><id>103</id><type>gif</type><downloadURL>https://cms.example.com/storage/app/media/gull.gif</downloadURL></media>
    </mediaList>
    <questionList>
      <question>
        <row>1</row><id>9</id><guid>q-1</guid><question>Which ship?</question><autotransition>1</autotransition>
        <transition_target>11</transition_target><score>5</score><title_font_color>#000</title_font_color><button_font_size>14</button_font_size>
      </question>
    </questionList>
    <answerList>
      <answer><row>1</row><question_guid>q-1</question_guid><answer>The ferry</answer><score>5</score><transition>12</transition></answer>
      <answer><row>2</row><question_guid>q-1</question_guid><answer>The tug</answer><score>-1</score></answer>
    </answerList>
    <hotspotCount>3</hotspotCount>
    <hotspotList>
      <hotspot><id>1</id><mediaId>11</mediaId><title>To the boat</title><type>1</type><targetMediaId>12</targetMediaId><downloadURL>https://cms.example.com/storage/app/media/arrow.png</downloadURL><x>1.5</x><y>0</y><z>-2</z></hotspot>
      <hotspot><id>2</id><mediaId>11</mediaId><title>Bell</title><type>9</type><downloadURL>https://cms.example.com/storage/app/media/bell.mp3</downloadURL><popup_text></popup_text></hotspot>
      <hotspot><id>3</id><mediaId>12</mediaId><title>Quiz</title><type>13</type><additional_data>{"a":1}</additional_data></hotspot>
    </hotspotList>
    <mediaCount>3</mediaCount>
    <hotspotKeyframes>
      <hotspots_keyframe><hotspot_id>3</hotspot_id><keyframe_id>1</keyframe_id><time>0</time><x>0</x><y>0</y><z>1</z><visible>1</visible></hotspots_keyframe>
      <hotspots_keyframe><hotspot_id>3</hotspot_id><keyframe_id>2</keyframe_id><time>4.5</time><x>1</x><y>0</y><z>1</z><visible>0</visible></hotspots_keyframe>
    </hotspotKeyframes>
    <availableResolutions>
      <zip_images>https://cms.example.com/zip/42_images.zip</zip_images>
      <zip_1080>https://cms.example.com/zip/42_1080.zip</zip_1080>
    </availableResolutions>
    <zip_novideos>https://cms.example.com/zip/42_novideos.zip</zip_novideos>
    <navigation>
      <id>5</id><type>1</type><media_id>11</media_id><open_popup>1</open_popup><always_open>1</always_open><legacy>0</legacy>
      <items>
        <item>
          <id>1</id><navigation_id>5</navigation_id><name>Harbour map</name><vrmedia_id>11</vrmedia_id><media_path>map.png</media_path>
          <pins>
            <pin><id>1</id><transition>12</transition><name>Boat</name><lat>0.25</lat><lng>0.75</lng><color>3</color><number>1</number></pin>
          </pins>
          <level>2</level>
        </item>
        <item><id>2</id><name>Boat</name><vrmedia_id>12</vrmedia_id></item>
      </items>
    </navigation>
  </story>
</export>
)";

}  // namespace story_test

S<?xml version="1.0" encoding="UTF-8"?>
<root>
  <Doc>
    <FeatureType>Polygon</FeatureType>
    <Symbology clsid="{FE5B0761-95D9-420E-B47B-A9DA2E2704AA}" version="1.0.0.0" label="">
      <Symbol clsid="{FDFA4326-78F9-4E8F-8D6F-7D5E88629263}" version="1.0.0.0" color="9221330" style="0">
        <Outline clsid="{21D9FF86-4A3E-43C2-88F5-224130C8D09B}" version="1.0.0.0" color="0" width="0.4" style="0" />
      </Symbol>
    </Symbology>
  </Doc>
</root>
